/** A rectangle in pixels. */
public class NOX_RECT {
    public long x;
    public long y;
    public long width;
    public long height;

    public NOX_RECT() {}

    public NOX_RECT(long x, long y, long width, long height) {
        this.x = x;
        this.y = y;
        this.width = width;
        this.height = height;
    }
}
