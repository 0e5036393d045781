/** Parameter list of a property or custom-data request. */
public class NOX_PARAM {
    public int nSize;
    public NOX_PARAM_ELEMENT[] Elements;

    public NOX_PARAM() {}

    public NOX_PARAM(NOX_PARAM_ELEMENT... elements) {
        this.nSize = elements.length;
        this.Elements = elements;
    }
}
