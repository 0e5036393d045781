/** Kind of an axis; the host receives ordinal(), so the order is the host's numbering. */
public enum NOX_AxisType {
    NOX_AT_TIME,
    NOX_AT_Z,
    NOX_AT_LAMBDA
}
