/** One key and value of a parameter list. */
public class NOX_PARAM_ELEMENT {
    public String pszKey;
    public String value;

    public NOX_PARAM_ELEMENT() {}

    public NOX_PARAM_ELEMENT(String pszKey, String value) {
        this.pszKey = pszKey;
        this.value = value;
    }
}
