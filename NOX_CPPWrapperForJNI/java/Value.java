/** The value of a property; which field holds it depends on its kind. */
public class Value {
    public int nInteger;
    public double dDouble;
    public String szString;
    public NOX_POINT point = new NOX_POINT();
}
