/** Kind of a property value. */
public enum NOX_ValueType {
    NOX_VT_INTEGER,
    NOX_VT_DOUBLE,
    NOX_VT_STRING,
    NOX_VT_POINT
}
