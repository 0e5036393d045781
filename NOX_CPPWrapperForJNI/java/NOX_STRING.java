/** Holds a text the host reports. */
public class NOX_STRING {
    public String string;
}
