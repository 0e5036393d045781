import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.function.Supplier;

/**
 * What the host library makes of each result code a plug-in may give, over
 * a plug-in that answers every call with the code its last Open was given:
 * every call that reaches the plug-in is told each code as the NOX_Result of
 * the table (PluginResults), a code the plug-in does not define as a
 * failure. First the loading of a plug-in accessor: a library that lacks a
 * function is refused and released, and a path outside ASCII reaches the
 * loader as the file's name.
 *
 *   java -Dzyl.incompletePlugin=LIBRARY -Dzyl.pluginFolder=FOLDER NoxResultTableTest
 *
 * FOLDER holds the answering plug-in under the name "pl\u00fcg-\u03bb.so".
 */
public class NoxResultTableTest {
    static final NOX_JNILayer jni = new NOX_JNILayer();
    static int passed;
    static int failed;

    static void eq(Object expected, Object actual, String what) {
        if (expected.equals(actual)) {
            passed++;
        } else {
            failed++;
            System.out.println("FAILED: " + what + ": expected <" + expected + "> but was <" + actual + ">");
        }
    }

    static NOX_HANDLE h(long value) {
        NOX_HANDLE holder = new NOX_HANDLE();
        holder.handle = value;
        return holder;
    }

    static boolean mapped(String library) throws IOException {
        String file = new File(library).getCanonicalPath();
        return Files.readAllLines(Paths.get("/proc/self/maps")).stream().anyMatch(line -> line.endsWith(" " + file));
    }

    static NOX_HANDLE loadPlugins() throws IOException {
        String incomplete = System.getProperty("zyl.incompletePlugin");
        NOX_HANDLE acc = h(0);
        eq(NOX_Result.NOX_RESULT_ACCESSOR_NOT_FOUND, jni.GetAccessor(incomplete, acc), "a library without a function");
        eq(false, mapped(incomplete), "the library without a function is released");
        String path = System.getProperty("zyl.pluginFolder") + "/pl\u00fcg-\u03bb.so";
        eq(NOX_Result.NOX_RESULT_SUCCESS, jni.GetAccessor(path, acc), "a plug-in path outside ASCII");
        return acc;
    }

    static Object[] call(String name, boolean propertyCall, Supplier<NOX_Result> call) {
        return new Object[] {name, propertyCall, call};
    }

    public static void main(String[] args) throws IOException {
        NOX_HANDLE acc = loadPlugins();
        NOX_HANDLE any = h(1), out = h(0);
        NOX_SIZE n = new NOX_SIZE();
        NOX_SIZE64 n64 = new NOX_SIZE64();
        NOX_RECT rect = new NOX_RECT();
        NOX_STRING text = new NOX_STRING();
        NOX_AXIS[] axes = new NOX_AXIS[0];
        Object[][] calls = {
            call("Connect", false, () -> jni.Connect(acc)),
            call("Disconnect", false, () -> jni.Disconnect(acc)),
            call("Close", false, () -> jni.Close(acc, any)),
            call("GetFileVersion", false, () -> jni.GetFileVersion(acc, any, new NOX_FILE_VERSION())),
            call("GetNumOfGroups", false, () -> jni.GetNumOfGroups(acc, any, n)),
            call("GetGroup", false, () -> jni.GetGroup(acc, any, 0, out)),
            call("ReleaseGroup", false, () -> jni.ReleaseGroup(acc, any)),
            call("GetNumOfLevels", false, () -> jni.GetNumOfLevels(acc, any, n)),
            call("GetLevelImageSize", false, () -> jni.GetLevelImageSize(acc, any, 0, rect)),
            call("GetNumOfArea", false, () -> jni.GetNumOfArea(acc, any, 0, n)),
            call("GetArea", false, () -> jni.GetArea(acc, any, 0, 0, out)),
            call("GetAreaPosition", false, () -> jni.GetAreaPosition(acc, any, rect)),
            call("ReleaseArea", false, () -> jni.ReleaseArea(acc, any)),
            call("GetAreaProperty", true, () -> jni.GetAreaProperty(acc, any, "Axes", null, out)),
            call("GetFrameProperty", true, () -> jni.GetFrameProperty(acc, any, "JpegTables", null, out)),
            call("GetPropertyValue", true, () -> jni.GetPropertyValue(acc, any, "axisName", null, 0, n)),
            call("GetPropertyKeyList", true, () -> jni.GetPropertyKeyList(acc, any, null, 0, n)),
            call("ReleaseProperty", false, () -> jni.ReleaseProperty(acc, any)),
            call("GetImage", false, () -> jni.GetImage(acc, any, "0", axes, 0, out)),
            call("GetNextImage", false, () -> jni.GetNextImage(acc, any, new String[] {"0"}, 1, axes, 0, out)),
            call("GetImageBody", false, () -> jni.GetImageBody(acc, any, rect, null, 0, n64)),
            call("GetImageSize", false, () -> jni.GetImageSize(acc, any, rect)),
            call("GetImageAxis", false, () -> jni.GetImageAxis(acc, any, null, 0, n)),
            call("GetImageChannelId", false, () -> jni.GetImageChannelId(acc, any, text)),
            call("ReleaseImage", false, () -> jni.ReleaseImage(acc, any)),
            call("GetLUT", false, () -> jni.GetLUT(acc, any, "0", null, null, null, 0, n)),
            call("GetSupportedCustomData", true, () -> jni.GetSupportedCustomData(acc, any, null, 0, n)),
            call("GetCustomData", true, () -> jni.GetCustomData(acc, any, "SlideImage", null, null, 0, n64)),
            call("GetAxisName", false, () -> jni.GetAxisName(acc, NOX_AxisType.NOX_AT_Z, text)),
            call("GetThumbnailData", false, () -> jni.GetThumbnailData(acc, any, null, 0, n)),
        };
        int[] codes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 17, 21, 25, 27, 29, 30, -1, Integer.MAX_VALUE};
        for (int code : codes) {
            eq(PluginResults.of(code, false), jni.Open(acc, "result=" + code, 0, out), "Open told code " + code);
            for (Object[] c : calls) {
                @SuppressWarnings("unchecked")
                Supplier<NOX_Result> asked = (Supplier<NOX_Result>) c[2];
                eq(PluginResults.of(code, (Boolean) c[1]), asked.get(), c[0] + " told code " + code);
            }
        }
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
