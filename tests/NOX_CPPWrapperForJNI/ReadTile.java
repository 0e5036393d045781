import java.nio.ByteBuffer;

/**
 * The smallest program that reads a tile through the bridge: opens the
 * document, takes the first area of level 0 of the first group and reads
 * the stored bytes of its tile of the first channel, at plane 0 of every
 * axis (Z, time, wavelength) the image has.
 *
 *   java -Djava.library.path=JNI_FOLDER -cp NOX_JNILayer.jar:. ReadTile ACCESSOR DOCUMENT
 */
public class ReadTile {
    public static void main(String[] args) {
        NOX_JNILayer nox = new NOX_JNILayer();
        NOX_HANDLE acc = new NOX_HANDLE(), doc = new NOX_HANDLE(), group = new NOX_HANDLE();
        NOX_HANDLE area = new NOX_HANDLE(), tile = new NOX_HANDLE();
        check(nox.GetAccessor(args[0], acc));
        check(nox.Open(acc, args[1], 0, doc));
        check(nox.GetGroup(acc, doc, 0, group));
        check(nox.GetArea(acc, group, 0, 0, area));
        String channel = texts(nox, acc, area, "EnabledChannelIdList", "id")[0];
        String[] axisNames = texts(nox, acc, area, "Axes", "axisName");
        NOX_AXIS[] planes = new NOX_AXIS[axisNames.length];
        for (int i = 0; i < planes.length; i++) {
            NOX_AxisType type = axisNames[i].equals("ZSTACK") ? NOX_AxisType.NOX_AT_Z
                : axisNames[i].equals("TIMELAPSE") ? NOX_AxisType.NOX_AT_TIME : NOX_AxisType.NOX_AT_LAMBDA;
            planes[i] = new NOX_AXIS(type, 0);
        }
        check(nox.GetImage(acc, area, channel, planes, planes.length, tile));
        NOX_RECT whole = new NOX_RECT();  // all zeros: the whole tile
        NOX_SIZE64 size = new NOX_SIZE64();
        check(nox.GetImageBody(acc, tile, whole, null, 0, size));  // the size first
        ByteBuffer bytes = ByteBuffer.allocateDirect((int) size.size);
        check(nox.GetImageBody(acc, tile, whole, bytes, size.size, size));
        System.out.println("tile of " + size.size + " bytes, the first " + (bytes.get(0) & 0xFF));
        check(nox.Close(acc, doc));
    }

    /** The texts of one field of a property set of the image. */
    static String[] texts(NOX_JNILayer nox, NOX_HANDLE acc, NOX_HANDLE area, String key, String field) {
        NOX_HANDLE set = new NOX_HANDLE();
        NOX_SIZE count = new NOX_SIZE();
        check(nox.GetAreaProperty(acc, area, key, null, set));
        check(nox.GetPropertyValue(acc, set, field, null, 0, count));  // the count first
        NOX_VALUE[] values = new NOX_VALUE[count.size];
        for (int i = 0; i < values.length; i++) values[i] = new NOX_VALUE();
        check(nox.GetPropertyValue(acc, set, field, values, values.length, count));
        String[] texts = new String[values.length];
        for (int i = 0; i < texts.length; i++) texts[i] = values[i].value.szString;
        return texts;
    }

    static void check(NOX_Result result) {
        if (result != NOX_Result.NOX_RESULT_SUCCESS) throw new IllegalStateException(result.toString());
    }
}
