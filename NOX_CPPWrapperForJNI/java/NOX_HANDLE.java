/** Holds a host handle between calls. */
public class NOX_HANDLE {
    public long handle;
}
