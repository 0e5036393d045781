import java.nio.ByteBuffer;

/**
 * The smallest program that reads a tile through the bridge: opens the
 * document, takes the first area of level 0 of the first group and reads
 * the stored bytes of its tile of channel "0".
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
        check(nox.GetImage(acc, area, "0", new NOX_AXIS[0], 0, tile));
        NOX_RECT whole = new NOX_RECT();  // all zeros: the whole tile
        NOX_SIZE64 size = new NOX_SIZE64();
        check(nox.GetImageBody(acc, tile, whole, null, 0, size));  // the size first
        ByteBuffer bytes = ByteBuffer.allocateDirect((int) size.size);
        check(nox.GetImageBody(acc, tile, whole, bytes, size.size, size));
        System.out.println("tile of " + size.size + " bytes, the first " + (bytes.get(0) & 0xFF));
        check(nox.Close(acc, doc));
    }

    static void check(NOX_Result result) {
        if (result != NOX_Result.NOX_RESULT_SUCCESS) throw new IllegalStateException(result.toString());
    }
}
