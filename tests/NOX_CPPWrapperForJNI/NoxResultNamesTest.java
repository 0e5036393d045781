import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;

/**
 * The NOX_Result a Java program is told, through the host library and the
 * plug-in, for each case where a document or a request does not give what
 * was asked, each asked once. FOLDER holds the documents "channels",
 * "container-missing" and "container-cut" of make_fixture_zyl.
 *
 *   java -Dzyl.plugin=PLUGIN NoxResultNamesTest FOLDER
 */
public class NoxResultNamesTest {
    static final NOX_JNILayer jni = new NOX_JNILayer();
    static final NOX_Result OK = NOX_Result.NOX_RESULT_SUCCESS;
    static int passed;
    static int failed;
    static NOX_HANDLE acc = new NOX_HANDLE();

    static boolean told(String what, NOX_Result expected, NOX_Result actual) {
        if (expected == actual) {
            passed++;
        } else {
            failed++;
            System.out.println("FAILED: " + what + ": expected <" + expected + "> but was <" + actual + ">");
        }
        return expected == actual;
    }

    static NOX_HANDLE handle() {
        return new NOX_HANDLE();
    }

    static NOX_HANDLE open(String path) {
        NOX_HANDLE doc = handle();
        told("open " + path, OK, jni.Open(acc, path, 0, doc));
        return doc;
    }

    static NOX_HANDLE group(NOX_HANDLE doc) {
        NOX_HANDLE group = handle();
        told("its first group", OK, jni.GetGroup(acc, doc, 0, group));
        return group;
    }

    static void documents(String folder) throws IOException {
        told("a missing document", NOX_Result.NOX_RESULT_FILE_NOT_FOUND,
             jni.Open(acc, folder + "/absent.zyl", 0, handle()));
        String noDocument = folder + "/no-document.zyl";
        Files.write(Paths.get(noDocument), "a text, not a document".getBytes(StandardCharsets.US_ASCII));
        told("a .zyl that holds no document", NOX_Result.NOX_RESULT_FILE_CORRUPT,
             jni.Open(acc, noDocument, 0, handle()));
        NOX_SIZE levels = new NOX_SIZE();
        NOX_HANDLE missing = open(folder + "/container-missing.zyl");
        told("the levels of an image whose container is missing", NOX_Result.NOX_RESULT_FILE_CORRUPT,
             jni.GetNumOfLevels(acc, group(missing), levels));
        jni.Close(acc, missing);
        NOX_HANDLE cut = open(folder + "/container-cut.zyl");
        told("the levels of an image whose container is cut", NOX_Result.NOX_RESULT_FAILURE,
             jni.GetNumOfLevels(acc, group(cut), levels));
        jni.Close(acc, cut);
    }

    /** Level 1 of "channels" is one area with a tile of each of the three channels. */
    static void requests(String folder) {
        NOX_HANDLE doc = open(folder + "/channels.zyl");
        NOX_HANDLE group = group(doc), area = handle(), tile = handle();
        told("the area of level 1", OK, jni.GetArea(acc, group, 1, 0, area));
        NOX_AXIS[] noAxes = new NOX_AXIS[0];
        told("the tile of channel 0", OK, jni.GetImage(acc, area, "0", noAxes, 0, tile));
        told("the JPEG tables of a tile stored raw", NOX_Result.NOX_RESULT_ILLEGAL_STATE,
             jni.GetFrameProperty(acc, tile, "JpegTables", null, handle()));
        told("a channel without a lookup table", NOX_Result.NOX_RESULT_NO_LUT,
             jni.GetLUT(acc, area, "0", null, null, null, 0, new NOX_SIZE()));
        told("a property set the image does not hold", NOX_Result.NOX_RESULT_PROPERTY_NOT_FOUND,
             jni.GetAreaProperty(acc, area, "ObjectiveLensInfo", null, handle()));
        String[] channels = {"0", "1", "2"};
        NOX_Result step = OK;
        for (int i = 0; i < 3 && step == OK; i++) step = jni.GetNextImage(acc, area, channels, 3, noAxes, 0, tile);
        told("the end of a next-tile walk, after the tiles of channels 1 and 2", NOX_Result.NOX_RESULT_NO_MORE_IMAGE,
             step);
        told("one step past the end of a next-tile walk", NOX_Result.NOX_RESULT_ILLEGAL_STATE,
             jni.GetNextImage(acc, area, channels, 3, noAxes, 0, tile));
        told("close", OK, jni.Close(acc, doc));
    }

    public static void main(String[] args) throws IOException {
        if (told("the plug-in's accessor", OK, jni.GetAccessor(System.getProperty("zyl.plugin"), acc))) {
            documents(args[0]);
            requests(args[0]);
        }
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
