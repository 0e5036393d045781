/** One axis coordinate of a tile. */
public class NOX_AXIS {
    public NOX_AxisType nType;
    public long nNumber;

    public NOX_AXIS() {}

    public NOX_AXIS(NOX_AxisType nType, long nNumber) {
        this.nType = nType;
        this.nNumber = nNumber;
    }
}
