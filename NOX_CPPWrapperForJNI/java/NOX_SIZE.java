/** Holds a count the host reports. */
public class NOX_SIZE {
    public int size;
}
