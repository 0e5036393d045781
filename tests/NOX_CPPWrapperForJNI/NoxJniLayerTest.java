import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.Buffer;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.IntBuffer;
import java.nio.ShortBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.function.Function;
import java.util.function.Supplier;

/**
 * Drives every native method of NOX_JNILayer over the stand-in host, which
 * hands back the arguments it received as its "LastCall" custom data.
 */
public class NoxJniLayerTest {
    static int passed;
    static int failed;
    static final NOX_JNILayer jni = new NOX_JNILayer();

    static final long ACC = 0xA11L;
    static final long REMOTE = 0xA12L;
    static final long DOC = 0xF00D00000000D0C0L;
    static final long GROUP = 0x6000L;
    static final long AREA3 = 0x7003L;
    static final long PROP = 0x8001L;
    static final long IMAGE = 0x9001L;
    static final long FLAKY = 0x9002L;
    static final String SMILE = new String(Character.toChars(0x1F600));

    static NOX_HANDLE h(long value) {
        NOX_HANDLE holder = new NOX_HANDLE();
        holder.handle = value;
        return holder;
    }

    static void check(boolean good, String what) {
        if (good) {
            passed++;
        } else {
            failed++;
            System.out.println("FAILED: " + what);
        }
    }

    static void eq(Object expected, Object actual, String what) {
        boolean same = expected == null ? actual == null : expected.equals(actual);
        check(same, what + ": expected <" + expected + "> but was <" + actual + ">");
    }

    static String lastCall() {
        ByteBuffer buffer = ByteBuffer.allocateDirect(4096);
        NOX_SIZE64 size = new NOX_SIZE64();
        jni.GetCustomData(h(ACC), h(DOC), "LastCall", null, buffer, 4096, size);
        byte[] bytes = new byte[(int) size.size];
        buffer.get(bytes);
        return new String(bytes, StandardCharsets.UTF_8);
    }

    /** The arguments of the host's last call, without its sequence number. */
    static String hostSaw() {
        String last = lastCall();
        int space = last.indexOf(' ');
        return space < 0 ? "" : last.substring(space + 1);
    }

    static void result(NOX_Result expected, NOX_Result actual, String what) {
        eq(expected, actual, what + " result");
    }

    static void hostSaw(String expected, String what) {
        eq(expected, hostSaw(), what + " host arguments");
    }

    /** The call fails with INVALID_PARAM without reaching the host. */
    static void refused(Supplier<NOX_Result> call, String what) {
        String before = lastCall();
        result(NOX_Result.NOX_RESULT_INVALID_PARAM, call.get(), what);
        eq(before, lastCall(), what + " must not reach the host");
    }

    static NOX_RECT rect(long x, long y, long w, long hgt) {
        return new NOX_RECT(x, y, w, hgt);
    }

    static String str(NOX_RECT r) {
        return r.x + "," + r.y + "," + r.width + "," + r.height;
    }

    static final NOX_Result OK = NOX_Result.NOX_RESULT_SUCCESS;
    static final NOX_Result INVALID = NOX_Result.NOX_RESULT_INVALID_PARAM;

    static void accessors() {
        result(OK, jni.Initialize(), "Initialize");
        hostSaw("Initialize", "Initialize");
        result(OK, jni.Terminate(), "Terminate");
        hostSaw("Terminate", "Terminate");

        NOX_HANDLE acc = h(99);
        result(OK, jni.GetAccessor("local", acc), "GetAccessor");
        eq(ACC, acc.handle, "GetAccessor handle");
        NOX_HANDLE none = h(99);
        result(NOX_Result.NOX_RESULT_ACCESSOR_NOT_FOUND, jni.GetAccessor("n\u00f6" + SMILE, none),
               "GetAccessor unknown");
        eq(0L, none.handle, "GetAccessor writes the handle always");
        hostSaw("GetAccessor name=n\u00f6" + SMILE, "GetAccessor exact name");

        NOX_HANDLE remote = h(0);
        result(OK, jni.GetNetworkAccessor("remote", remote), "GetNetworkAccessor");
        eq(REMOTE, remote.handle, "GetNetworkAccessor handle");
        result(OK, jni.Connect(remote), "Connect");
        hostSaw("Connect acc=" + REMOTE, "Connect");
        result(NOX_Result.NOX_RESULT_UNSUPPORTED_OPERATION, jni.Connect(h(ACC)), "Connect local");
        result(OK, jni.Disconnect(remote), "Disconnect");
        hostSaw("Disconnect acc=" + REMOTE, "Disconnect");
        result(OK, jni.ReleaseAccessor(remote), "ReleaseAccessor");
        hostSaw("ReleaseAccessor acc=" + REMOTE, "ReleaseAccessor");
    }

    static void documents() {
        NOX_HANDLE doc = h(0);
        String path = "/slides/Gr\u00f6\u00dfe " + SMILE + ".zyl";
        result(OK, jni.Open(h(ACC), path, 2, doc), "Open");
        eq(DOC, doc.handle, "Open hands out a handle with the top bit set");
        check(doc.handle < 0, "a handle with the top bit set reads negative");
        hostSaw("Open acc=" + ACC + " path=" + path + " mode=2", "Open path unit by unit");
        result(OK, jni.Close(h(ACC), doc), "Close");
        hostSaw("Close acc=" + ACC + " doc=" + DOC, "Close gets the handle back unchanged");

        NOX_HANDLE missing = h(5);
        result(NOX_Result.NOX_RESULT_FILE_NOT_FOUND, jni.Open(h(ACC), "missing", 0, missing), "Open missing");
        eq(0L, missing.handle, "Open writes the handle always");

        NOX_FILE_VERSION v = new NOX_FILE_VERSION();
        result(OK, jni.GetFileVersion(h(ACC), h(DOC), v), "GetFileVersion");
        eq("1.2 3.4", v.base.unMajor + "." + v.base.unMinor + " " + v.product.unMajor + "." + v.product.unMinor,
           "GetFileVersion numbers");
        NOX_FILE_VERSION failing = new NOX_FILE_VERSION();
        failing.base.unMajor = 9;
        result(NOX_Result.NOX_RESULT_ILLEGAL_STATE, jni.GetFileVersion(h(ACC), h(1), failing),
               "GetFileVersion unknown document");
        eq(0, failing.base.unMajor, "GetFileVersion writes zeros when the host fails");
        NOX_FILE_VERSION noBase = new NOX_FILE_VERSION();
        noBase.base = null;
        result(INVALID, jni.GetFileVersion(h(ACC), h(DOC), noBase), "GetFileVersion without base");

        NOX_SIZE size = new NOX_SIZE();
        result(OK, jni.GetNumOfGroups(h(ACC), h(DOC), size), "GetNumOfGroups");
        eq(1, size.size, "GetNumOfGroups count");
        size.size = 77;
        result(NOX_Result.NOX_RESULT_ILLEGAL_STATE, jni.GetNumOfGroups(h(ACC), h(1), size),
               "GetNumOfGroups unknown document");
        eq(0, size.size, "GetNumOfGroups writes the count always");

        NOX_HANDLE group = h(0);
        result(OK, jni.GetGroup(h(ACC), h(DOC), 0, group), "GetGroup");
        eq(GROUP, group.handle, "GetGroup handle");
        NOX_HANDLE noGroup = h(99);
        result(INVALID, jni.GetGroup(h(ACC), h(DOC), 1, noGroup), "GetGroup past the end");
        hostSaw("GetGroup acc=" + ACC + " doc=" + DOC + " index=1", "GetGroup index");
        eq(0L, noGroup.handle, "GetGroup writes the handle always");
        result(OK, jni.ReleaseGroup(h(ACC), group), "ReleaseGroup");
        hostSaw("ReleaseGroup acc=" + ACC + " group=" + GROUP, "ReleaseGroup");
    }

    static void levelsAndAreas() {
        NOX_SIZE size = new NOX_SIZE();
        result(OK, jni.GetNumOfLevels(h(ACC), h(GROUP), size), "GetNumOfLevels");
        eq(2, size.size, "GetNumOfLevels count");

        NOX_RECT r = rect(1, 1, 1, 1);
        result(OK, jni.GetLevelImageSize(h(ACC), h(GROUP), 0, r), "GetLevelImageSize");
        eq("-5,7,3000000000,2000", str(r), "GetLevelImageSize keeps all 64 bits");
        NOX_RECT kept = rect(1, 2, 3, 4);
        result(INVALID, jni.GetLevelImageSize(h(ACC), h(GROUP), 5, kept), "GetLevelImageSize bad level");
        eq("1,2,3,4", str(kept), "GetLevelImageSize writes on success only");

        result(OK, jni.GetNumOfArea(h(ACC), h(GROUP), 0, size), "GetNumOfArea");
        eq(4, size.size, "GetNumOfArea count");
        hostSaw("GetNumOfArea acc=" + ACC + " group=" + GROUP + " level=0", "GetNumOfArea");

        NOX_HANDLE area = h(0);
        result(OK, jni.GetArea(h(ACC), h(GROUP), 0, 3, area), "GetArea");
        eq(AREA3, area.handle, "GetArea handle");
        NOX_HANDLE keptArea = h(1234);
        result(INVALID, jni.GetArea(h(ACC), h(GROUP), 0, 4294967297L, keptArea), "GetArea past the end");
        hostSaw("GetArea acc=" + ACC + " group=" + GROUP + " level=0 index=4294967297", "GetArea 64-bit index");
        eq(1234L, keptArea.handle, "GetArea writes the handle on success only");

        NOX_RECT pos = new NOX_RECT();
        result(OK, jni.GetAreaPosition(h(ACC), area, pos), "GetAreaPosition");
        eq("256,256,256,256", str(pos), "GetAreaPosition rectangle");
        result(OK, jni.ReleaseArea(h(ACC), area), "ReleaseArea");
        hostSaw("ReleaseArea acc=" + ACC + " area=" + AREA3, "ReleaseArea");
    }

    static NOX_PARAM params(int nSize, NOX_PARAM_ELEMENT... elements) {
        NOX_PARAM p = new NOX_PARAM(elements);
        p.nSize = nSize;
        return p;
    }

    static void parameterLists() {
        String prefix = "GetAreaProperty acc=" + ACC + " area=" + AREA3 + " key=Image params=";
        NOX_HANDLE prop = h(0);
        NOX_PARAM p = new NOX_PARAM(new NOX_PARAM_ELEMENT("gr\u00f6\u00dfe", "wert" + SMILE),
                                    new NOX_PARAM_ELEMENT("k2", null));
        result(OK, jni.GetAreaProperty(h(ACC), h(AREA3), "Image", p, prop), "GetAreaProperty");
        eq(PROP, prop.handle, "GetAreaProperty handle");
        hostSaw(prefix + "[gr\u00f6\u00dfe:wert" + SMILE + ",k2:(null)]", "parameter texts reach the host whole");

        result(OK, jni.GetAreaProperty(h(ACC), h(AREA3), "Image", null, prop), "GetAreaProperty no list");
        hostSaw(prefix + "null", "a null list reaches the host as null");
        result(OK, jni.GetAreaProperty(h(ACC), h(AREA3), "Image", params(0), prop), "empty list");
        hostSaw(prefix + "[]", "an empty list");
        NOX_PARAM noElements = new NOX_PARAM();
        result(OK, jni.GetAreaProperty(h(ACC), h(AREA3), "Image", noElements, prop), "empty list, no array");
        hostSaw(prefix + "[]", "an empty list without an array");

        NOX_PARAM_ELEMENT a = new NOX_PARAM_ELEMENT("a", "1");
        NOX_PARAM_ELEMENT b = new NOX_PARAM_ELEMENT("b", "2");
        Object[][] broken = {
            {"nSize 3 with 2 elements", params(3, a, b)},
            {"a null element", params(2, a, null)},
            {"a negative nSize", params(-1, a)},
            {"a huge nSize", params(Integer.MAX_VALUE, a)},
        };
        for (Object[] c : broken) {
            NOX_HANDLE out = h(7);
            refused(() -> jni.GetAreaProperty(h(ACC), h(AREA3), "Image", (NOX_PARAM) c[1], out),
                    "GetAreaProperty with " + c[0]);
            eq(7L, out.handle, "GetAreaProperty with " + c[0] + " leaves the handle");
        }
        NOX_PARAM nullArray = new NOX_PARAM();
        nullArray.nSize = 1;
        refused(() -> jni.GetAreaProperty(h(ACC), h(AREA3), "Image", nullArray, prop), "nSize 1 without array");

        NOX_HANDLE none = h(3);
        result(NOX_Result.NOX_RESULT_PROPERTY_NOT_FOUND, jni.GetAreaProperty(h(ACC), h(AREA3), "Nope", null, none),
               "GetAreaProperty unknown key");
        eq(0L, none.handle, "GetAreaProperty writes the handle always");

        NOX_HANDLE frame = h(0);
        result(OK, jni.GetFrameProperty(h(ACC), h(IMAGE), "Tile", params(1, a), frame), "GetFrameProperty");
        eq(PROP, frame.handle, "GetFrameProperty handle");
        hostSaw("GetFrameProperty acc=" + ACC + " image=" + IMAGE + " key=Tile params=[a:1]", "GetFrameProperty");
        result(OK, jni.ReleaseProperty(h(ACC), frame), "ReleaseProperty");
        hostSaw("ReleaseProperty acc=" + ACC + " prop=" + PROP, "ReleaseProperty");
    }

    static NOX_VALUE[] values(int n) {
        NOX_VALUE[] v = new NOX_VALUE[n];
        for (int i = 0; i < n; i++) v[i] = new NOX_VALUE();
        return v;
    }

    static void propertyValues() {
        NOX_SIZE size = new NOX_SIZE();
        NOX_VALUE[] one = values(1);
        result(OK, jni.GetPropertyValue(h(ACC), h(PROP), "Width", one, 1, size), "GetPropertyValue Width");
        eq(1, size.size, "one value");
        eq(NOX_ValueType.NOX_VT_INTEGER, one[0].nType, "integer kind");
        eq(7, one[0].value.nInteger, "integer 7");
        eq(Double.longBitsToDouble(7L), one[0].value.dDouble, "the same bytes as a double");
        eq("7,0", one[0].value.point.x + "," + one[0].value.point.y, "the same bytes as a point");
        eq(null, one[0].value.szString, "no text for an integer");

        NOX_VALUE[] mixed = values(5);
        result(OK, jni.GetPropertyValue(h(ACC), h(PROP), "Mixed", mixed, 5, size), "GetPropertyValue Mixed");
        eq(5, size.size, "five values");
        eq(NOX_ValueType.NOX_VT_DOUBLE, mixed[1].nType, "double kind");
        eq(0.25, mixed[1].value.dDouble, "double 0.25");
        eq(NOX_ValueType.NOX_VT_STRING, mixed[2].nType, "text kind");
        eq("S\u0142ide" + SMILE, mixed[2].value.szString, "host text reaches Java whole");
        eq(NOX_ValueType.NOX_VT_POINT, mixed[3].nType, "point kind");
        eq("3,-4", mixed[3].value.point.x + "," + mixed[3].value.point.y, "point");
        eq(null, mixed[4].nType, "a kind without a name");
        eq(-1, mixed[4].value.nInteger, "its value bytes");

        NOX_SIZE onlyCount = new NOX_SIZE();
        result(OK, jni.GetPropertyValue(h(ACC), h(PROP), "Mixed", null, 0, onlyCount), "count only");
        eq(5, onlyCount.size, "count only");
        hostSaw("GetPropertyValue acc=" + ACC + " prop=" + PROP + " key=Mixed values=null capacity=0", "count only");

        NOX_VALUE[] two = values(2);
        result(OK, jni.GetPropertyValue(h(ACC), h(PROP), "Mixed", two, 10, size), "capacity past the array");
        hostSaw("GetPropertyValue acc=" + ACC + " prop=" + PROP + " key=Mixed values=set capacity=2",
                "the capacity is kept within the array");
        eq(0.25, two[1].value.dDouble, "both entries filled");

        NOX_VALUE[] hole = values(2);
        hole[1] = null;
        size.size = 0;
        result(INVALID, jni.GetPropertyValue(h(ACC), h(PROP), "Mixed", hole, 2, size), "a null element");
        eq(5, size.size, "the count stays written");
        eq(7, hole[0].value.nInteger, "the elements before stay filled");
        NOX_VALUE[] noValue = values(1);
        noValue[0].value = null;
        result(INVALID, jni.GetPropertyValue(h(ACC), h(PROP), "Width", noValue, 1, size), "a null value");
        NOX_VALUE[] noPoint = values(1);
        noPoint[0].value.point = null;
        result(INVALID, jni.GetPropertyValue(h(ACC), h(PROP), "Width", noPoint, 1, size), "a null point");

        size.size = 42;
        result(NOX_Result.NOX_RESULT_PROPERTY_NOT_FOUND,
               jni.GetPropertyValue(h(ACC), h(PROP), "G\u00fcte", null, 0, size), "unknown key");
        hostSaw("GetPropertyValue acc=" + ACC + " prop=" + PROP + " key=G\u00fcte values=null capacity=0",
                "a key outside ASCII reaches the host whole");
        eq(42, size.size, "nothing written on failure");

        NOX_STRING[] keys = {new NOX_STRING(), new NOX_STRING(), new NOX_STRING()};
        result(OK, jni.GetPropertyKeyList(h(ACC), h(PROP), keys, 3, size), "GetPropertyKeyList");
        eq(4, size.size, "four keys");
        eq("Width Name Scale", keys[0].string + " " + keys[1].string + " " + keys[2].string, "keys");
        result(OK, jni.GetPropertyKeyList(h(ACC), h(PROP), null, 3, size), "GetPropertyKeyList count only");
        hostSaw("GetPropertyKeyList acc=" + ACC + " prop=" + PROP + " keys=null capacity=3", "keys count only");
        size.size = 9;
        result(NOX_Result.NOX_RESULT_ILLEGAL_STATE, jni.GetPropertyKeyList(h(ACC), h(1), keys, 3, size),
               "GetPropertyKeyList unknown set");
        eq(0, size.size, "the key count is written always");
    }

    static NOX_AXIS[] axes(Object... kindAndNumber) {
        NOX_AXIS[] a = new NOX_AXIS[kindAndNumber.length / 2];
        for (int i = 0; i < a.length; i++)
            a[i] = new NOX_AXIS((NOX_AxisType) kindAndNumber[2 * i], (Long) kindAndNumber[2 * i + 1]);
        return a;
    }

    static void tiles() {
        NOX_HANDLE image = h(0);
        NOX_AXIS[] a = axes(NOX_AxisType.NOX_AT_TIME, 5000000000L, NOX_AxisType.NOX_AT_LAMBDA, -3L);
        result(OK, jni.GetImage(h(ACC), h(0x7000), "Ch1", a, 2, image), "GetImage");
        eq(IMAGE, image.handle, "GetImage handle");
        hostSaw("GetImage acc=" + ACC + " area=28672 channel=Ch1 axes=[0:5000000000,2:-3] axisCount=2",
                "axis kinds by ordinal, numbers whole");
        refused(() -> jni.GetImage(h(ACC), h(0x7000), "Ch1", a, 3, image), "GetImage axisCount past the array");
        refused(() -> jni.GetImage(h(ACC), h(0x7000), "Ch1", a, -1, image), "GetImage negative axisCount");
        refused(() -> jni.GetImage(h(ACC), h(0x7000), "Ch1", new NOX_AXIS[1], 1, image), "GetImage null axis");
        NOX_AXIS noKind = new NOX_AXIS();
        refused(() -> jni.GetImage(h(ACC), h(0x7000), "Ch1", new NOX_AXIS[] {noKind}, 1, image),
                "GetImage axis without kind");
        NOX_HANDLE none = h(5);
        result(NOX_Result.NOX_RESULT_CHANNEL_NOT_FOUND, jni.GetImage(h(ACC), h(0x7000), "Ch9", a, 0, none),
               "GetImage unknown channel");
        eq(0L, none.handle, "GetImage writes the handle always");

        NOX_HANDLE next = h(0);
        String[] channels = {"Ch1", "Gr\u00fcn", "unused"};
        result(OK, jni.GetNextImage(h(ACC), h(0x7000), channels, 2, axes(NOX_AxisType.NOX_AT_Z, 4L), 1, next),
               "GetNextImage");
        hostSaw("GetNextImage acc=" + ACC + " area=28672 channels=Ch1,Gr\u00fcn channelCount=2 axes=[1:4] axisCount=1",
                "GetNextImage channels and axes");
        eq(IMAGE, next.handle, "GetNextImage handle");
        result(NOX_Result.NOX_RESULT_NO_MORE_IMAGE, jni.GetNextImage(h(ACC), h(0x7000), channels, 0, a, 0, next),
               "GetNextImage at the end");
        eq(0L, next.handle, "GetNextImage writes the handle always");
        refused(() -> jni.GetNextImage(h(ACC), h(0x7000), channels, 4, a, 0, next), "channelCount past the array");
        refused(() -> jni.GetNextImage(h(ACC), h(0x7000), new String[] {null}, 1, a, 0, next), "a null channel");

        NOX_RECT size = new NOX_RECT();
        result(OK, jni.GetImageSize(h(ACC), h(IMAGE), size), "GetImageSize");
        eq("0,0,4,4", str(size), "GetImageSize rectangle");
        result(OK, jni.ReleaseImage(h(ACC), h(IMAGE)), "ReleaseImage");
        hostSaw("ReleaseImage acc=" + ACC + " image=" + IMAGE, "ReleaseImage");
    }

    static void imageBodies() {
        String prefix = "GetImageBody acc=" + ACC + " image=" + IMAGE + " rect=8589934592,1,4,4 ";
        NOX_RECT r = rect(1L << 33, 1, 4, 4);
        NOX_SIZE64 size = new NOX_SIZE64();
        ByteBuffer full = ByteBuffer.allocateDirect(16);
        result(OK, jni.GetImageBody(h(ACC), h(IMAGE), r, full, 16, size), "GetImageBody");
        eq(16L, size.size, "tile size");
        eq((byte) 15, full.get(15), "tile bytes");
        hostSaw(prefix + "buffer=set capacity=16", "the rectangle reaches the host whole");

        ByteBuffer small = ByteBuffer.allocateDirect(8);
        result(OK, jni.GetImageBody(h(ACC), h(IMAGE), r, small, 1000, size), "capacity past the buffer");
        hostSaw(prefix + "buffer=set capacity=8", "the capacity is kept within the buffer");
        eq(16L, size.size, "the host reports the size it needs");
        eq((byte) 0, small.get(1), "the host wrote nothing into a small buffer");

        result(OK, jni.GetImageBody(h(ACC), h(IMAGE), r, null, 100, size), "no buffer");
        hostSaw(prefix + "buffer=null capacity=0", "no buffer passes no address");
        result(OK, jni.GetImageBody(h(ACC), h(IMAGE), r, ByteBuffer.allocate(16), 16, size), "heap buffer");
        hostSaw(prefix + "buffer=null capacity=0", "a heap buffer passes no address");

        size.size = 3;
        result(INVALID, jni.GetImageBody(h(ACC), h(IMAGE), rect(0, 0, 0, 4), full, 16, size), "empty rectangle");
        eq(3L, size.size, "GetImageBody writes the size on success only");
    }

    /**
     * A buffer of any primitive element type reaches the host with its whole
     * size in bytes: its element count times the element's width.
     */
    static void bufferElementTypes() {
        String prefix = "GetImageBody acc=" + ACC + " image=" + IMAGE + " rect=0,0,4,4 ";
        NOX_RECT r = rect(0, 0, 4, 4);
        NOX_SIZE64 size = new NOX_SIZE64();
        // {kind, bytes behind the view}: 12 bytes cannot take the 16-byte tile.
        Object[][] kinds = {{"byte", 16}, {"short", 16}, {"char", 16}, {"int", 16}, {"float", 16},
                            {"long", 16}, {"double", 16}, {"int", 12}, {"double", 8}};
        for (Object[] k : kinds) {
            String kind = (String) k[0];
            int bytes = (Integer) k[1];
            ByteBuffer backing = direct(bytes);
            Buffer view = backing;
            switch (kind) {
                case "short": view = backing.asShortBuffer(); break;
                case "char": view = backing.asCharBuffer(); break;
                case "int": view = backing.asIntBuffer(); break;
                case "float": view = backing.asFloatBuffer(); break;
                case "long": view = backing.asLongBuffer(); break;
                case "double": view = backing.asDoubleBuffer(); break;
                default: break;
            }
            String what = kind + " buffer of " + bytes + " bytes";
            result(OK, jni.GetImageBody(h(ACC), h(IMAGE), r, view, 1000, size), what);
            hostSaw(prefix + "buffer=set capacity=" + bytes, what + " passes its bytes");
            eq(16L, size.size, what + " size");
            eq(bytes >= 16 ? (byte) 15 : (byte) 0, backing.get(bytes - 1), what + " bytes filled only when they fit");
        }

        ShortBuffer tile = direct(16).asShortBuffer();
        result(OK, jni.GetImageBody(h(ACC), h(IMAGE), r, tile, 16, size), "a 16-bit tile");
        short[] pixels = new short[8];
        tile.get(pixels);
        boolean little = ByteOrder.nativeOrder() == ByteOrder.LITTLE_ENDIAN;
        eq(little ? (short) 0x0100 : (short) 0x0001, pixels[0], "the first pixel");
        eq(little ? (short) 0x0F0E : (short) 0x0E0F, pixels[7], "the last pixel arrives too");
    }

    static void imageAxesAndTexts() {
        NOX_AXIS[] a = new NOX_AXIS[] {new NOX_AXIS(), new NOX_AXIS(), new NOX_AXIS(), new NOX_AXIS()};
        NOX_SIZE size = new NOX_SIZE();
        result(OK, jni.GetImageAxis(h(ACC), h(IMAGE), a, 4, size), "GetImageAxis");
        eq(4, size.size, "axis count");
        eq(NOX_AxisType.NOX_AT_TIME, a[0].nType, "time axis");
        eq(5000000000L, a[0].nNumber, "axis number whole");
        eq(NOX_AxisType.NOX_AT_Z, a[1].nType, "Z axis");
        eq(-2L, a[1].nNumber, "negative axis number");
        eq(NOX_AxisType.NOX_AT_LAMBDA, a[2].nType, "lambda axis");
        eq(null, a[3].nType, "a kind without a name");
        result(OK, jni.GetImageAxis(h(ACC), h(IMAGE), null, 0, size), "GetImageAxis count only");
        eq(4, size.size, "axis count only");
        size.size = 8;
        result(NOX_Result.NOX_RESULT_ILLEGAL_STATE, jni.GetImageAxis(h(ACC), h(1), a, 4, size), "unknown tile");
        eq(8, size.size, "GetImageAxis writes on success only");

        NOX_STRING text = new NOX_STRING();
        result(OK, jni.GetImageChannelId(h(ACC), h(IMAGE), text), "GetImageChannelId");
        eq("Ch" + SMILE, text.string, "a character past U+FFFF arrives as a surrogate pair");
        hostSaw("GetImageChannelId acc=" + ACC + " image=" + IMAGE + " text=set capacity=3", "second call");
        text.string = "keep";
        result(NOX_Result.NOX_RESULT_FAILURE, jni.GetImageChannelId(h(ACC), h(FLAKY), text), "second call fails");
        eq("keep", text.string, "a failed second call leaves the text");

        NOX_STRING name = new NOX_STRING();
        result(OK, jni.GetAxisName(h(ACC), NOX_AxisType.NOX_AT_TIME, name), "GetAxisName time");
        eq("Time", name.string, "time axis name");
        result(OK, jni.GetAxisName(h(ACC), NOX_AxisType.NOX_AT_LAMBDA, name), "GetAxisName lambda");
        eq("\u03bb", name.string, "lambda axis name");
        hostSaw("GetAxisName acc=" + ACC + " axisType=2 text=set capacity=1", "axis kind by ordinal");
    }

    static ByteBuffer direct(int bytes) {
        return ByteBuffer.allocateDirect(bytes).order(ByteOrder.nativeOrder());
    }

    static void lookupTables() {
        String prefix = "GetLUT acc=" + ACC + " area=" + AREA3 + " channel=Ch1 ";
        IntBuffer[] tables = {direct(1024).asIntBuffer(), direct(1024).asIntBuffer(), direct(1024).asIntBuffer()};
        NOX_SIZE entries = new NOX_SIZE();
        result(OK, jni.GetLUT(h(ACC), h(AREA3), "Ch1", tables[0], tables[1], tables[2], 256, entries),
               "GetLUT into int buffers");
        hostSaw(prefix + "red=set green=set blue=set capacity=256", "int buffers of 256 entries hold 256 entries");
        eq(5, tables[0].get(5), "red entry 5 of an int buffer");
        eq(55, tables[1].get(200), "green entry 200 of an int buffer");
        eq(0x01020304, tables[2].get(255), "the last blue entry of an int buffer");
        ByteBuffer red = direct(1024), green = direct(1024), blue = direct(1024);
        NOX_SIZE size = new NOX_SIZE();
        result(OK, jni.GetLUT(h(ACC), h(AREA3), "Ch1", red, green, blue, 256, size), "GetLUT");
        eq(1024, size.size, "256 entries are 1024 bytes");
        eq(5, red.getInt(20), "red entry 5");
        eq(250, green.getInt(20), "green entry 5");
        result(OK, jni.GetLUT(h(ACC), h(AREA3), "Ch1", red, green, null, 256, size), "GetLUT without blue");
        hostSaw(prefix + "red=null green=null blue=null capacity=0", "one missing table passes none");
        eq(1024, size.size, "the size is written without tables");
        result(OK, jni.GetLUT(h(ACC), h(AREA3), "Ch1", red, green, direct(400), 300, size), "short table");
        hostSaw(prefix + "red=set green=set blue=set capacity=100", "the capacity is kept within the tables");
        size.size = 3;
        result(NOX_Result.NOX_RESULT_CHANNEL_NOT_FOUND, jni.GetLUT(h(ACC), h(AREA3), "X", red, green, blue, 256, size),
               "GetLUT unknown channel");
        eq(0, size.size, "GetLUT writes the size always");
    }

    static void customData() {
        NOX_CUSTOM_DATA_INFO[] infos = {new NOX_CUSTOM_DATA_INFO(), new NOX_CUSTOM_DATA_INFO(),
                                        new NOX_CUSTOM_DATA_INFO()};
        infos[2].pszDescription = "untouched";
        NOX_SIZE size = new NOX_SIZE();
        result(OK, jni.GetSupportedCustomData(h(ACC), h(DOC), infos, 3, size), "GetSupportedCustomData");
        eq(3, size.size, "three kinds of custom data");
        eq("SlideImage", infos[0].pszName, "first name");
        eq("Overview image of the slide", infos[0].pszDescription, "first description");
        eq("Thumbnail", infos[2].pszName, "third name");
        eq("untouched", infos[2].pszDescription, "a null host text leaves the field");
        result(OK, jni.GetSupportedCustomData(h(ACC), h(DOC), null, 0, size), "count only");
        eq(3, size.size, "custom data count only");

        String prefix = "GetCustomData acc=" + ACC + " doc=" + DOC + " key=SlideImage params=[groupId:0] ";
        ByteBuffer buffer = ByteBuffer.allocateDirect(64);
        NOX_SIZE64 bytes = new NOX_SIZE64();
        NOX_PARAM p = new NOX_PARAM(new NOX_PARAM_ELEMENT("groupId", "0"));
        result(OK, jni.GetCustomData(h(ACC), h(DOC), "SlideImage", p, buffer, (1L << 32) + 10, bytes),
               "GetCustomData");
        hostSaw(prefix + "buffer=set capacity=64", "a capacity past 2^32 is kept within the buffer");
        eq(6L, bytes.size, "custom data size");
        eq((byte) 'S', buffer.get(0), "custom data bytes");
        result(OK, jni.GetCustomData(h(ACC), h(DOC), "SlideImage", p, buffer, 2, bytes), "small capacity");
        hostSaw(prefix + "buffer=set capacity=2", "a small capacity");
        bytes.size = 5;
        result(NOX_Result.NOX_RESULT_PROPERTY_NOT_FOUND,
               jni.GetCustomData(h(ACC), h(DOC), "Nope", null, null, 0, bytes), "unknown custom data");
        eq(0L, bytes.size, "GetCustomData writes the size always");
        refused(() -> jni.GetCustomData(h(ACC), h(DOC), "SlideImage", params(2, p.Elements[0]), buffer, 64, bytes),
                "GetCustomData with a short list");

        ByteBuffer thumb = ByteBuffer.allocateDirect(10);
        result(OK, jni.GetThumbnailData(h(ACC), h(DOC), thumb, 10, size), "GetThumbnailData");
        eq(10, size.size, "thumbnail size");
        eq((byte) 'M', thumb.get(1), "thumbnail bytes");
        result(OK, jni.GetThumbnailData(h(ACC), h(DOC), null, 10, size), "thumbnail size only");
        hostSaw("GetThumbnailData acc=" + ACC + " doc=" + DOC + " buffer=null capacity=0", "thumbnail without buffer");
        eq(10, size.size, "thumbnail size only");
    }

    /**
     * The JPEG tables of a real document, through the stand-in's plug-in
     * accessor: bytes behind a text value, which the bridge reads as text.
     * The thirteen bytes of the fixture hold no zero, so only the zeros after
     * them end the text: four wide characters, the last one partly zeros.
     */
    static void jpegTablesThroughThePlugin() {
        NOX_HANDLE acc = h(0);
        result(OK, jni.GetAccessor(System.getProperty("zyl.plugin"), acc), "GetAccessor of the plug-in");
        NOX_HANDLE doc = h(0), group = h(0), area = h(0), image = h(0), prop = h(0);
        result(OK, jni.Open(acc, System.getProperty("zyl.jpegTablesDocument"), 0, doc), "Open the tables document");
        result(OK, jni.GetGroup(acc, doc, 0, group), "its group");
        result(OK, jni.GetArea(acc, group, 0, 0, area), "its first area");
        result(OK, jni.GetImage(acc, area, "0", new NOX_AXIS[0], 0, image), "its tile");
        result(OK, jni.GetFrameProperty(acc, image, "JpegTables", null, prop), "JpegTables");
        NOX_SIZE size = new NOX_SIZE();
        NOX_VALUE[] start = values(1);
        result(OK, jni.GetPropertyValue(acc, prop, "bufPtr", start, 1, size), "bufPtr");
        eq(NOX_ValueType.NOX_VT_STRING, start[0].nType, "the tables travel as a text value");
        check(start[0].value.szString != null, "the tables' text is made");
        if (start[0].value.szString != null)
            eq(4, start[0].value.szString.length(), "the text ends inside the tables' buffer");
        NOX_VALUE[] count = values(1);
        result(OK, jni.GetPropertyValue(acc, prop, "bufSize", count, 1, size), "bufSize");
        eq(13, count[0].value.nInteger, "the tables' own byte count");
        result(OK, jni.Close(acc, doc), "Close the tables document");
    }

    static void resultCodes() {
        NOX_Result[] all = NOX_Result.values();
        for (int code = -1; code <= 25; code++) {
            NOX_Result expected;
            if (code >= 0 && code <= 13) expected = all[code];
            else if (code >= 15 && code <= 21) expected = all[code - 1];
            else expected = NOX_Result.NOX_RESULT_FAILURE;
            eq(expected, jni.Open(h(ACC), "?result=" + code, 0, h(0)), "host code " + code);
        }
        eq(NOX_Result.NOX_RESULT_DATA_NOT_SUPPORTED, jni.Open(h(ACC), "?result=21", 0, h(0)), "code 21");
    }

    /** Every method refuses a missing required object without calling the host. */
    static void requiredArguments() {
        NOX_HANDLE a = h(ACC), d = h(DOC), g = h(GROUP), ar = h(AREA3), im = h(IMAGE), p = h(PROP), o = h(0);
        NOX_SIZE s = new NOX_SIZE();
        NOX_SIZE64 s64 = new NOX_SIZE64();
        NOX_RECT r = rect(0, 0, 4, 4);
        NOX_STRING t = new NOX_STRING();
        NOX_AXIS[] ax = new NOX_AXIS[0];
        Object[][] cases = {
            {"GetAccessor name", (Supplier<NOX_Result>) () -> jni.GetAccessor(null, o)},
            {"GetAccessor out", (Supplier<NOX_Result>) () -> jni.GetAccessor("local", null)},
            {"GetNetworkAccessor name", (Supplier<NOX_Result>) () -> jni.GetNetworkAccessor(null, o)},
            {"GetNetworkAccessor out", (Supplier<NOX_Result>) () -> jni.GetNetworkAccessor("remote", null)},
            {"ReleaseAccessor", (Supplier<NOX_Result>) () -> jni.ReleaseAccessor(null)},
            {"Connect", (Supplier<NOX_Result>) () -> jni.Connect(null)},
            {"Disconnect", (Supplier<NOX_Result>) () -> jni.Disconnect(null)},
            {"Open acc", (Supplier<NOX_Result>) () -> jni.Open(null, "x", 0, o)},
            {"Open path", (Supplier<NOX_Result>) () -> jni.Open(a, null, 0, o)},
            {"Open out", (Supplier<NOX_Result>) () -> jni.Open(a, "x", 0, null)},
            {"Close acc", (Supplier<NOX_Result>) () -> jni.Close(null, d)},
            {"Close doc", (Supplier<NOX_Result>) () -> jni.Close(a, null)},
            {"ReleaseGroup", (Supplier<NOX_Result>) () -> jni.ReleaseGroup(a, null)},
            {"ReleaseArea", (Supplier<NOX_Result>) () -> jni.ReleaseArea(null, ar)},
            {"ReleaseImage", (Supplier<NOX_Result>) () -> jni.ReleaseImage(a, null)},
            {"ReleaseProperty", (Supplier<NOX_Result>) () -> jni.ReleaseProperty(a, null)},
            {"GetFileVersion version", (Supplier<NOX_Result>) () -> jni.GetFileVersion(a, d, null)},
            {"GetFileVersion doc", (Supplier<NOX_Result>) () -> jni.GetFileVersion(a, null, new NOX_FILE_VERSION())},
            {"GetNumOfGroups size", (Supplier<NOX_Result>) () -> jni.GetNumOfGroups(a, d, null)},
            {"GetGroup out", (Supplier<NOX_Result>) () -> jni.GetGroup(a, d, 0, null)},
            {"GetNumOfLevels group", (Supplier<NOX_Result>) () -> jni.GetNumOfLevels(a, null, s)},
            {"GetLevelImageSize rect", (Supplier<NOX_Result>) () -> jni.GetLevelImageSize(a, g, 0, null)},
            {"GetNumOfArea size", (Supplier<NOX_Result>) () -> jni.GetNumOfArea(a, g, 0, null)},
            {"GetArea group", (Supplier<NOX_Result>) () -> jni.GetArea(a, null, 0, 0, o)},
            {"GetAreaPosition rect", (Supplier<NOX_Result>) () -> jni.GetAreaPosition(a, ar, null)},
            {"GetImageSize image", (Supplier<NOX_Result>) () -> jni.GetImageSize(a, null, r)},
            {"GetAreaProperty key", (Supplier<NOX_Result>) () -> jni.GetAreaProperty(a, ar, null, null, o)},
            {"GetAreaProperty out", (Supplier<NOX_Result>) () -> jni.GetAreaProperty(a, ar, "Image", null, null)},
            {"GetFrameProperty image", (Supplier<NOX_Result>) () -> jni.GetFrameProperty(a, null, "Tile", null, o)},
            {"GetPropertyValue key", (Supplier<NOX_Result>) () -> jni.GetPropertyValue(a, p, null, null, 0, s)},
            {"GetPropertyValue size", (Supplier<NOX_Result>) () -> jni.GetPropertyValue(a, p, "Width", null, 0, null)},
            {"GetPropertyKeyList size", (Supplier<NOX_Result>) () -> jni.GetPropertyKeyList(a, p, null, 0, null)},
            {"GetImage channel", (Supplier<NOX_Result>) () -> jni.GetImage(a, ar, null, ax, 0, o)},
            {"GetImage axes", (Supplier<NOX_Result>) () -> jni.GetImage(a, ar, "Ch1", null, 0, o)},
            {"GetNextImage channels", (Supplier<NOX_Result>) () -> jni.GetNextImage(a, ar, null, 0, ax, 0, o)},
            {"GetNextImage out", (Supplier<NOX_Result>) () -> jni.GetNextImage(a, ar, new String[0], 0, ax, 0, null)},
            {"GetImageBody rect", (Supplier<NOX_Result>) () -> jni.GetImageBody(a, im, null, null, 0, s64)},
            {"GetImageBody size", (Supplier<NOX_Result>) () -> jni.GetImageBody(a, im, r, null, 0, null)},
            {"GetImageAxis size", (Supplier<NOX_Result>) () -> jni.GetImageAxis(a, im, null, 0, null)},
            {"GetImageChannelId text", (Supplier<NOX_Result>) () -> jni.GetImageChannelId(a, im, null)},
            {"GetLUT channel", (Supplier<NOX_Result>) () -> jni.GetLUT(a, ar, null, null, null, null, 0, s)},
            {"GetLUT size", (Supplier<NOX_Result>) () -> jni.GetLUT(a, ar, "Ch1", null, null, null, 0, null)},
            {"GetSupportedCustomData size", (Supplier<NOX_Result>) () -> jni.GetSupportedCustomData(a, d, null, 0, null)},
            {"GetCustomData key", (Supplier<NOX_Result>) () -> jni.GetCustomData(a, d, null, null, null, 0, s64)},
            {"GetCustomData size", (Supplier<NOX_Result>) () -> jni.GetCustomData(a, d, "SlideImage", null, null, 0, null)},
            {"GetThumbnailData doc", (Supplier<NOX_Result>) () -> jni.GetThumbnailData(a, null, null, 0, s)},
            {"GetAxisName axis", (Supplier<NOX_Result>) () -> jni.GetAxisName(a, null, t)},
            {"GetAxisName text", (Supplier<NOX_Result>) () -> jni.GetAxisName(a, NOX_AxisType.NOX_AT_Z, null)},
        };
        for (Object[] c : cases) {
            @SuppressWarnings("unchecked")
            Supplier<NOX_Result> call = (Supplier<NOX_Result>) c[1];
            refused(call, "null " + c[0]);
        }
        eq(0L, o.handle, "no out holder written by a refused call");
    }

    /** A read-only mapping of a file of zeros; the file goes when the mapping is made. */
    static ByteBuffer readOnlyMapping(int bytes) {
        try {
            Path file = Files.createTempFile("nox-read-only", ".bin");
            try (FileChannel channel = FileChannel.open(file, StandardOpenOption.READ, StandardOpenOption.WRITE)) {
                channel.write(ByteBuffer.allocate(bytes));
                return channel.map(FileChannel.MapMode.READ_ONLY, 0, bytes);
            } finally {
                Files.delete(file);
            }
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    static boolean allZero(ByteBuffer bytes) {
        for (int i = 0; i < bytes.capacity(); i++)
            if (bytes.get(i) != 0) return false;
        return true;
    }

    /**
     * What the host must not be handed: a read-only buffer where it writes,
     * a lookup table whose address is no 32-bit entry's, a text holding
     * U+0000 (the host reads text up to its first zero, so it would be handed
     * another path, name or key). Each is refused before the host sees the
     * call, the holders keep their values and nothing behind a buffer changes.
     */
    static void refusals() {
        NOX_HANDLE a = h(ACC), d = h(DOC), ar = h(AREA3), im = h(IMAGE), p = h(PROP);
        NOX_RECT whole = rect(0, 0, 4, 4);
        NOX_SIZE s = new NOX_SIZE();
        NOX_SIZE64 s64 = new NOX_SIZE64();
        // The methods that write into a buffer, each with the buffer given at one place.
        Object[][] writers = {
            {"GetImageBody", (Function<Buffer, NOX_Result>) b -> jni.GetImageBody(a, im, whole, b, 1024, s64)},
            {"GetThumbnailData", (Function<Buffer, NOX_Result>) b -> jni.GetThumbnailData(a, d, b, 1024, s)},
            {"GetCustomData", (Function<Buffer, NOX_Result>) b -> jni.GetCustomData(a, d, "SlideImage", null, b, 1024,
                                                                                     s64)},
            {"GetLUT red", (Function<Buffer, NOX_Result>) b -> jni.GetLUT(a, ar, "Ch1", b, direct(1024), direct(1024),
                                                                           256, s)},
            {"GetLUT green", (Function<Buffer, NOX_Result>) b -> jni.GetLUT(a, ar, "Ch1", direct(1024), b,
                                                                             direct(1024), 256, s)},
            {"GetLUT blue", (Function<Buffer, NOX_Result>) b -> jni.GetLUT(a, ar, "Ch1", direct(1024), direct(1024), b,
                                                                            256, s)},
        };
        for (Object[] w : writers) {
            @SuppressWarnings("unchecked")
            Function<Buffer, NOX_Result> call = (Function<Buffer, NOX_Result>) w[1];
            ByteBuffer mapped = readOnlyMapping(1024);
            ByteBuffer backing = direct(1024);
            Object[][] readOnly = {
                {"a read-only mapped buffer", mapped, mapped},
                {"a read-only direct buffer", backing.asReadOnlyBuffer(), backing},
                {"a read-only int view", backing.asIntBuffer().asReadOnlyBuffer(), backing},
            };
            for (Object[] r : readOnly) {
                String what = w[0] + " into " + r[0];
                s.size = 41;
                s64.size = 42;
                refused(() -> call.apply((Buffer) r[1]), what);
                eq("41 42", s.size + " " + s64.size, what + " leaves the sizes");
                check(allZero((ByteBuffer) r[2]), what + " leaves its bytes");
            }
            result(OK, call.apply(direct(1024)), w[0] + " into a writable buffer of the same size");
        }

        // A lookup table sliced one byte in; sliced four bytes in it is aligned again.
        Object[][] tables = {
            {"red", 0}, {"green", 1}, {"blue", 2},
        };
        for (Object[] t : tables) {
            int at = (Integer) t[1];
            for (int offset : new int[] {1, 2, 3}) {
                Buffer[] rgb = {direct(1024), direct(1024), direct(1024)};
                rgb[at] = direct(1028).position(offset).slice();
                String what = "GetLUT with " + t[0] + " " + offset + " bytes past an entry";
                refused(() -> jni.GetLUT(a, ar, "Ch1", rgb[0], rgb[1], rgb[2], 256, s), what);
                rgb[at] = direct(1028).position(offset).slice().order(ByteOrder.nativeOrder()).asIntBuffer();
                refused(() -> jni.GetLUT(a, ar, "Ch1", rgb[0], rgb[1], rgb[2], 256, s), what + ", as an int view");
            }
            Buffer[] rgb = {direct(1024), direct(1024), direct(1024)};
            rgb[at] = direct(1028).position(4).slice();
            result(OK, jni.GetLUT(a, ar, "Ch1", rgb[0], rgb[1], rgb[2], 256, s), "GetLUT with " + t[0] + " one entry in");
            hostSaw("GetLUT acc=" + ACC + " area=" + AREA3 + " channel=Ch1 red=set green=set blue=set capacity=256",
                    "a table sliced at an entry reaches the host");
        }

        String nul = "\u0000";
        NOX_HANDLE o = h(7);
        NOX_AXIS[] ax = new NOX_AXIS[0];
        NOX_PARAM nulKey = new NOX_PARAM(new NOX_PARAM_ELEMENT("groupId" + nul, "0"));
        NOX_PARAM nulValue = new NOX_PARAM(new NOX_PARAM_ELEMENT("groupId", "0" + nul + "1"));
        Object[][] texts = {
            {"accessor name", (Supplier<NOX_Result>) () -> jni.GetAccessor("local" + nul + "x", o)},
            {"network accessor name", (Supplier<NOX_Result>) () -> jni.GetNetworkAccessor("remote" + nul, o)},
            {"document path", (Supplier<NOX_Result>) () -> jni.Open(a, "/data/slide.zyl" + nul + ".txt", 0, o)},
            {"a path of U+0000 alone", (Supplier<NOX_Result>) () -> jni.Open(a, nul, 0, o)},
            {"area property key", (Supplier<NOX_Result>) () -> jni.GetAreaProperty(a, ar, "Image" + nul, null, o)},
            {"area parameter key", (Supplier<NOX_Result>) () -> jni.GetAreaProperty(a, ar, "Image", nulKey, o)},
            {"area parameter value", (Supplier<NOX_Result>) () -> jni.GetAreaProperty(a, ar, "Image", nulValue, o)},
            {"frame property key", (Supplier<NOX_Result>) () -> jni.GetFrameProperty(a, im, nul + "Tile", null, o)},
            {"frame parameter value", (Supplier<NOX_Result>) () -> jni.GetFrameProperty(a, im, "Tile", nulValue, o)},
            {"property value key", (Supplier<NOX_Result>) () -> jni.GetPropertyValue(a, p, "Width" + nul, null, 0, s)},
            {"channel of GetImage", (Supplier<NOX_Result>) () -> jni.GetImage(a, ar, "Ch1" + nul, ax, 0, o)},
            {"second channel of GetNextImage",
             (Supplier<NOX_Result>) () -> jni.GetNextImage(a, ar, new String[] {"Ch1", "Ch" + nul}, 2, ax, 0, o)},
            {"channel of GetLUT",
             (Supplier<NOX_Result>) () -> jni.GetLUT(a, ar, "Ch1" + nul + "x", null, null, null, 0, s)},
            {"custom data key",
             (Supplier<NOX_Result>) () -> jni.GetCustomData(a, d, "SlideImage" + nul, null, null, 0, s64)},
            {"custom data parameter key",
             (Supplier<NOX_Result>) () -> jni.GetCustomData(a, d, "SlideImage", nulKey, null, 0, s64)},
        };
        for (Object[] t : texts) {
            @SuppressWarnings("unchecked")
            Supplier<NOX_Result> call = (Supplier<NOX_Result>) t[1];
            s.size = 41;
            s64.size = 42;
            refused(call, "U+0000 in the " + t[0]);
            eq("7 41 42", o.handle + " " + s.size + " " + s64.size, "U+0000 in the " + t[0] + " writes nothing");
        }
    }

    public static void main(String[] args) {
        Runnable[] groups = {
            NoxJniLayerTest::accessors, NoxJniLayerTest::documents, NoxJniLayerTest::levelsAndAreas,
            NoxJniLayerTest::parameterLists, NoxJniLayerTest::propertyValues, NoxJniLayerTest::tiles,
            NoxJniLayerTest::imageBodies, NoxJniLayerTest::bufferElementTypes, NoxJniLayerTest::imageAxesAndTexts,
            NoxJniLayerTest::lookupTables, NoxJniLayerTest::customData, NoxJniLayerTest::jpegTablesThroughThePlugin,
            NoxJniLayerTest::resultCodes, NoxJniLayerTest::requiredArguments, NoxJniLayerTest::refusals,
        };
        for (Runnable group : groups) {
            try {
                group.run();
            } catch (Throwable t) {
                failed++;
                System.out.println("FAILED: exception " + t);
                t.printStackTrace(System.out);
            }
        }
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
