/**
 * The NOX_Result a Java program is told for each result code of the plug-in:
 * the host library answers each plug-in code as the host code that names
 * what happened (the table of the README's section for Java users).
 */
final class PluginResults {
    private PluginResults() {}

    /**
     * Code 3, "no such data", names a property set or custom data the
     * document does not hold when a property-set or custom-data call gave it
     * (GetAreaProperty, GetFrameProperty, GetPropertyValue,
     * GetPropertyKeyList, GetSupportedCustomData, GetCustomData), and a
     * missing image when any other call did.
     */
    static NOX_Result of(int code, boolean propertyCall) {
        switch (code) {
            case 0: return NOX_Result.NOX_RESULT_SUCCESS;
            case 1: return NOX_Result.NOX_RESULT_INVALID_PARAM;
            case 2: return NOX_Result.NOX_RESULT_FILE_NOT_FOUND;
            case 3: return propertyCall ? NOX_Result.NOX_RESULT_PROPERTY_NOT_FOUND : NOX_Result.NOX_RESULT_NO_IMAGE;
            case 5: return NOX_Result.NOX_RESULT_NO_LUT;
            case 6: return NOX_Result.NOX_RESULT_UNSUPPORTED_OPERATION;
            case 8: return NOX_Result.NOX_RESULT_FAILURE;
            case 12: return NOX_Result.NOX_RESULT_NO_MORE_IMAGE;
            case 25: return NOX_Result.NOX_RESULT_FILE_CORRUPT;
            case 27: return NOX_Result.NOX_RESULT_ILLEGAL_STATE;
            case 29: return NOX_Result.NOX_RESULT_DATA_NOT_SUPPORTED;
            default: return NOX_Result.NOX_RESULT_FAILURE;
        }
    }
}
