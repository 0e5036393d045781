/** One property value with its kind. */
public class NOX_VALUE {
    public NOX_ValueType nType;
    public Value value = new Value();
}
