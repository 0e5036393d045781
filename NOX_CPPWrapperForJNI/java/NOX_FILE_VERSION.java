/** File version of a document: the base format's and the product's. */
public class NOX_FILE_VERSION {
    public CMN_VERSION base = new CMN_VERSION();
    public CMN_VERSION product = new CMN_VERSION();
}
