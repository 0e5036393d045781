/** A point of a property value. */
public class NOX_POINT {
    public int x;
    public int y;
}
