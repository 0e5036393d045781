/** Major and minor number of a version. */
public class CMN_VERSION {
    public int unMajor;
    public int unMinor;
}
