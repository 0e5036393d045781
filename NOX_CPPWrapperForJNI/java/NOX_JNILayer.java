import java.nio.Buffer;

/**
 * The host library's C interface for Java. Handles travel in NOX_HANDLE
 * holders; buffers are direct buffers of any primitive element type, which
 * hold their element count times the element's width in bytes (any other
 * buffer passes no buffer, and the host then only reports the size it needs);
 * capacities are counted in bytes, those of lookup tables in entries.
 * The host writes into every buffer it is given: a read-only buffer, or a
 * lookup table whose address is not that of a 32-bit entry (a byte buffer
 * sliced between entries), is refused with NOX_RESULT_INVALID_PARAM, and so
 * is a text holding U+0000, which the host would read only up to that
 * character. A refused call does not reach the host.
 */
public class NOX_JNILayer {
    static {
        System.loadLibrary("NOX_CPPWrapperForJNI");
    }

    public native NOX_Result Initialize();
    public native NOX_Result Terminate();
    public native NOX_Result GetAccessor(String name, NOX_HANDLE accessor);
    public native NOX_Result GetNetworkAccessor(String name, NOX_HANDLE accessor);
    public native NOX_Result ReleaseAccessor(NOX_HANDLE accessor);
    public native NOX_Result Connect(NOX_HANDLE accessor);
    public native NOX_Result Disconnect(NOX_HANDLE accessor);

    public native NOX_Result Open(NOX_HANDLE acc, String path, int mode, NOX_HANDLE doc);
    public native NOX_Result Close(NOX_HANDLE acc, NOX_HANDLE doc);
    public native NOX_Result GetFileVersion(NOX_HANDLE acc, NOX_HANDLE doc, NOX_FILE_VERSION version);
    public native NOX_Result GetNumOfGroups(NOX_HANDLE acc, NOX_HANDLE doc, NOX_SIZE size);
    public native NOX_Result GetGroup(NOX_HANDLE acc, NOX_HANDLE doc, int index, NOX_HANDLE group);
    public native NOX_Result ReleaseGroup(NOX_HANDLE acc, NOX_HANDLE group);
    public native NOX_Result GetNumOfLevels(NOX_HANDLE acc, NOX_HANDLE group, NOX_SIZE size);
    public native NOX_Result GetLevelImageSize(NOX_HANDLE acc, NOX_HANDLE group, int level, NOX_RECT rect);
    public native NOX_Result GetNumOfArea(NOX_HANDLE acc, NOX_HANDLE group, int level, NOX_SIZE size);
    public native NOX_Result GetArea(NOX_HANDLE acc, NOX_HANDLE group, int level, long index, NOX_HANDLE area);
    public native NOX_Result GetAreaPosition(NOX_HANDLE acc, NOX_HANDLE area, NOX_RECT rect);
    public native NOX_Result ReleaseArea(NOX_HANDLE acc, NOX_HANDLE area);

    public native NOX_Result GetAreaProperty(NOX_HANDLE acc, NOX_HANDLE area, String key, NOX_PARAM params,
                                             NOX_HANDLE property);
    public native NOX_Result GetFrameProperty(NOX_HANDLE acc, NOX_HANDLE image, String key, NOX_PARAM params,
                                              NOX_HANDLE property);
    public native NOX_Result GetPropertyValue(NOX_HANDLE acc, NOX_HANDLE property, String key, Object[] values,
                                              int capacity, NOX_SIZE size);
    public native NOX_Result GetPropertyKeyList(NOX_HANDLE acc, NOX_HANDLE property, Object[] keys, int capacity,
                                                NOX_SIZE size);
    public native NOX_Result ReleaseProperty(NOX_HANDLE acc, NOX_HANDLE property);

    public native NOX_Result GetImage(NOX_HANDLE acc, NOX_HANDLE area, String channel, Object[] axes,
                                      int axisCount, NOX_HANDLE image);
    public native NOX_Result GetNextImage(NOX_HANDLE acc, NOX_HANDLE area, String[] channels, int channelCount,
                                          Object[] axes, int axisCount, NOX_HANDLE image);
    public native NOX_Result GetImageBody(NOX_HANDLE acc, NOX_HANDLE image, NOX_RECT rect, Buffer buffer,
                                          long capacity, NOX_SIZE64 size);
    public native NOX_Result GetImageSize(NOX_HANDLE acc, NOX_HANDLE image, NOX_RECT rect);
    public native NOX_Result GetImageAxis(NOX_HANDLE acc, NOX_HANDLE image, Object[] axes, int capacity,
                                          NOX_SIZE size);
    public native NOX_Result GetImageChannelId(NOX_HANDLE acc, NOX_HANDLE image, NOX_STRING text);
    public native NOX_Result ReleaseImage(NOX_HANDLE acc, NOX_HANDLE image);
    public native NOX_Result GetLUT(NOX_HANDLE acc, NOX_HANDLE area, String channel, Buffer red, Buffer green,
                                    Buffer blue, int capacity, NOX_SIZE size);

    public native NOX_Result GetSupportedCustomData(NOX_HANDLE acc, NOX_HANDLE doc, Object[] infos, int capacity,
                                                    NOX_SIZE size);
    public native NOX_Result GetCustomData(NOX_HANDLE acc, NOX_HANDLE doc, String key, NOX_PARAM params,
                                           Buffer buffer, long capacity, NOX_SIZE64 size);
    public native NOX_Result GetThumbnailData(NOX_HANDLE acc, NOX_HANDLE doc, Buffer buffer, int capacity,
                                              NOX_SIZE size);
    public native NOX_Result GetAxisName(NOX_HANDLE acc, NOX_AxisType axis, NOX_STRING text);
}
