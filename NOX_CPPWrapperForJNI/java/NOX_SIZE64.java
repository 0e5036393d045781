/** Holds a byte size the host reports (image bodies and custom data). */
public class NOX_SIZE64 {
    public long size;
}
