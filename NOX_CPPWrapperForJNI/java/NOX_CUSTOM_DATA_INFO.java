/** Name and description of one kind of custom data of a document. */
public class NOX_CUSTOM_DATA_INFO {
    public String pszName;
    public String pszDescription;
}
