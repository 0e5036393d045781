import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.function.Consumer;

/**
 * Walks documents end to end, Java to the bridge to the host library to the
 * plug-in, and compares every answer with the C host's walk of the same
 * document (the walk_zyl program, which prints the same lines from the
 * plug-in's own functions). The host library's accessor is named by the
 * plug-in's path. The C host prints the plug-in's own result codes; each is
 * compared as the NOX_Result the host library answers it with
 * (PluginResults).
 *
 *   java -Dzyl.plugin=PLUGIN -Dzyl.walkTool=WALK_ZYL NoxWalkTest DOCUMENT_OR_FOLDER...
 *
 * A folder stands for the documents (*.zyl) in it, in order of name.
 */
public class NoxWalkTest {
    static final NOX_JNILayer jni = new NOX_JNILayer();
    static final NOX_Result OK = NOX_Result.NOX_RESULT_SUCCESS;

    final NOX_HANDLE acc;
    final List<String> lines = new ArrayList<>();
    List<String> channels = new ArrayList<>();
    List<String> axisNames = new ArrayList<>();
    List<Long> axisSizes = new ArrayList<>();

    NoxWalkTest(NOX_HANDLE acc) {
        this.acc = acc;
    }

    static NOX_HANDLE handle() {
        return new NOX_HANDLE();
    }

    /** The value is made only on success, after the call has written it. */
    boolean line(String what, NOX_Result result, java.util.function.Supplier<String> value) {
        lines.add(what + " -> " + result + (result == OK && value != null ? " " + value.get() : ""));
        return result == OK;
    }

    boolean line(String what, NOX_Result result) {
        return line(what, result, null);
    }

    /** Printable ASCII as it is, every other code point as \\u{hex}. */
    static String text(String s) {
        if (s == null) return "null";
        StringBuilder out = new StringBuilder("\"");
        s.codePoints().forEach(c -> {
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') out.append((char) c);
            else out.append(String.format("\\u{%x}", c));
        });
        return out.append('"').toString();
    }

    static String rect(NOX_RECT r) {
        return r.x + "," + r.y + " " + r.width + "x" + r.height;
    }

    /** Length and 64-bit FNV-1a digest of the first size bytes. */
    static String digest(ByteBuffer bytes, long size) {
        long hash = 0xcbf29ce484222325L;
        for (int i = 0; i < size; i++) hash = (hash ^ (bytes.get(i) & 0xFF)) * 0x100000001b3L;
        return size + " bytes " + String.format("%016x", hash);
    }

    static String value(NOX_VALUE v) {
        if (v.nType == null) return "kind ?";
        switch (v.nType) {
            case NOX_VT_INTEGER: return "i " + v.value.nInteger;
            case NOX_VT_DOUBLE: return String.format("d %016x", Double.doubleToRawLongBits(v.value.dDouble));
            case NOX_VT_STRING: return "s " + text(v.value.szString);
            default: return "p " + v.value.point.x + "," + v.value.point.y;
        }
    }

    static int axisType(String name) {
        return name.equals("TIMELAPSE") ? 0 : name.equals("ZSTACK") ? 1 : 2;
    }

    static NOX_PARAM param(String key, String value) {
        return key == null ? null : new NOX_PARAM(new NOX_PARAM_ELEMENT(key, value));
    }

    static String described(String key, String param, String value) {
        return text(key) + (param != null ? "(" + text(param) + "=" + text(value) + ")" : "");
    }

    /** A property set: its keys and each key's values; the texts or integers of the field named. */
    List<String> set(String what, NOX_Result result, NOX_HANDLE set, String field) {
        List<String> texts = new ArrayList<>();
        if (!line("set " + what, result)) return texts;
        NOX_SIZE count = new NOX_SIZE();
        NOX_Result listed = jni.GetPropertyKeyList(acc, set, null, 0, count);
        NOX_STRING[] keys = new NOX_STRING[listed == OK && count.size > 0 ? count.size : 0];
        for (int i = 0; i < keys.length; i++) keys[i] = new NOX_STRING();
        if (keys.length > 0) listed = jni.GetPropertyKeyList(acc, set, keys, keys.length, count);
        if (!line("set " + what + " keys", listed, () -> Integer.toString(count.size))) return texts;
        for (NOX_STRING key : keys) {
            NOX_SIZE n = new NOX_SIZE();
            NOX_Result valued = jni.GetPropertyValue(acc, set, key.string, null, 0, n);
            NOX_VALUE[] values = new NOX_VALUE[valued == OK && n.size > 0 ? n.size : 0];
            for (int i = 0; i < values.length; i++) values[i] = new NOX_VALUE();
            if (values.length > 0) valued = jni.GetPropertyValue(acc, set, key.string, values, values.length, n);
            StringBuilder shown = new StringBuilder(n.size + ":");
            // The JPEG tables are bytes behind a text value: only their kind is shown.
            boolean bytes = key.string.equals("bufPtr");
            for (NOX_VALUE v : values) {
                shown.append(' ').append(bytes ? "kind " + v.nType.ordinal() : value(v));
                if (key.string.equals(field)) {
                    if (v.nType == NOX_ValueType.NOX_VT_STRING && v.value.szString != null) texts.add(v.value.szString);
                    else if (v.nType == NOX_ValueType.NOX_VT_INTEGER) texts.add(Integer.toString(v.value.nInteger));
                }
            }
            line("set " + what + " " + text(key.string), valued, shown::toString);
        }
        return texts;
    }

    List<String> areaSet(NOX_HANDLE area, String key, String param, String value, String field) {
        NOX_HANDLE set = handle();
        NOX_Result result = jni.GetAreaProperty(acc, area, key, param(param, value), set);
        return set(described(key, param, value), result, set, field);
    }

    List<String> areaSet(NOX_HANDLE area, String key) {
        return areaSet(area, key, null, null, null);
    }

    void tileSet(NOX_HANDLE tile, String key, String param, String value) {
        NOX_HANDLE set = handle();
        NOX_Result result = jni.GetFrameProperty(acc, tile, key, param(param, value), set);
        set("  " + described(key, param, value), result, set, null);
    }

    /** The whole tile's bytes: the size asked first, then the bytes. */
    String body(NOX_HANDLE tile, NOX_Result[] result) {
        NOX_RECT whole = new NOX_RECT();
        NOX_SIZE64 size = new NOX_SIZE64();
        result[0] = jni.GetImageBody(acc, tile, whole, null, 0, size);
        ByteBuffer bytes = ByteBuffer.allocateDirect(result[0] == OK ? (int) size.size : 0);
        if (result[0] == OK && size.size > 0) result[0] = jni.GetImageBody(acc, tile, whole, bytes, size.size, size);
        return digest(bytes, Math.min(size.size, bytes.capacity()));
    }

    void tile(String what, NOX_HANDLE tile) {
        NOX_RECT r = new NOX_RECT();
        line(what + " size", jni.GetImageSize(acc, tile, r), () -> rect(r));
        NOX_SIZE n = new NOX_SIZE();
        NOX_Result result = jni.GetImageAxis(acc, tile, null, 0, n);
        NOX_AXIS[] axes = new NOX_AXIS[result == OK && n.size > 0 ? n.size : 0];
        for (int i = 0; i < axes.length; i++) axes[i] = new NOX_AXIS();
        if (axes.length > 0) result = jni.GetImageAxis(acc, tile, axes, axes.length, n);
        StringBuilder shown = new StringBuilder(n.size + ":");
        for (NOX_AXIS axis : axes) shown.append(' ').append(axis.nType.ordinal()).append('=').append(axis.nNumber);
        line(what + " axes", result, shown::toString);
        NOX_STRING id = new NOX_STRING();
        line(what + " channel id", jni.GetImageChannelId(acc, tile, id), () -> text(id.string));
        NOX_Result[] read = new NOX_Result[1];
        String bytes = body(tile, read);
        line(what + " body", read[0], () -> bytes);
        for (String axis : axisNames) tileSet(tile, "AxisPosition", "axisName", axis);
        tileSet(tile, "JpegTables", null, null);
    }

    /** Every combination of plane indices of the axes, the first axis fastest. */
    void forEachPlane(Consumer<NOX_AXIS[]> visit) {
        NOX_AXIS[] at = new NOX_AXIS[axisNames.size()];
        for (int i = 0; i < at.length; i++)
            at[i] = new NOX_AXIS(NOX_AxisType.values()[axisType(axisNames.get(i))], 0);
        for (;;) {
            visit.accept(at);
            int i = 0;
            while (i < at.length && ++at[i].nNumber >= axisSizes.get(i)) at[i++].nNumber = 0;
            if (i == at.length) return;
        }
    }

    void area(NOX_HANDLE group, String level, int l, int index) {
        String what = "area " + level + "/" + index;
        NOX_HANDLE area = handle();
        if (!line(what, jni.GetArea(acc, group, l, index, area))) return;
        NOX_RECT r = new NOX_RECT();
        line(what + " position", jni.GetAreaPosition(acc, area, r), () -> rect(r));
        areaSet(area, "ImageSize");
        if (index == 0) areaSet(area, "PixelLength");
        for (String channel : channels) {
            forEachPlane(at -> {
                StringBuilder tileWhat = new StringBuilder(what + " tile " + text(channel));
                for (NOX_AXIS axis : at) tileWhat.append(' ').append(axis.nType.ordinal()).append('=').append(axis.nNumber);
                NOX_HANDLE tile = handle();
                if (line(tileWhat.toString(), jni.GetImage(acc, area, channel, at, at.length, tile),
                         () -> tile.handle != 0 ? "set" : "null")
                    && tile.handle != 0)
                    tile(tileWhat.toString(), tile);
            });
            if (l == 0 && index == 0) lut(area, what, channel);
        }
        nextTiles(area, what);
    }

    void lut(NOX_HANDLE area, String what, String channel) {
        NOX_SIZE size = new NOX_SIZE();
        NOX_Result result = jni.GetLUT(acc, area, channel, null, null, null, 0, size);
        int n = size.size / 4;
        ByteBuffer tables = ByteBuffer.allocateDirect(3 * 4 * Math.max(n, 0)).order(ByteOrder.nativeOrder());
        if (result == OK && n > 0) {
            ByteBuffer[] rgb = new ByteBuffer[3];
            for (int i = 0; i < 3; i++) rgb[i] = tables.position(i * 4 * n).limit((i + 1) * 4 * n).slice();
            tables.clear();
            result = jni.GetLUT(acc, area, channel, rgb[0], rgb[1], rgb[2], n, size);
            n = size.size / 4;
        }
        int entries = n;
        line(what + " lut " + text(channel), result, () -> entries + " entries " + digest(tables, 3L * 4 * entries));
    }

    /** The next-tile walk over every channel, at most 64 steps. */
    void nextTiles(NOX_HANDLE area, String what) {
        String[] ids = channels.toArray(new String[0]);
        for (int step = 0; step < 64; step++) {
            NOX_HANDLE tile = handle();
            String stepWhat = what + " next " + step;
            if (!line(stepWhat, jni.GetNextImage(acc, area, ids, ids.length, new NOX_AXIS[0], 0, tile),
                      () -> tile.handle != 0 ? "set" : "null")
                || tile.handle == 0)
                return;
            NOX_RECT r = new NOX_RECT();
            line(stepWhat + " size", jni.GetImageSize(acc, tile, r), () -> rect(r));
            NOX_Result[] read = new NOX_Result[1];
            String bytes = body(tile, read);
            line(stepWhat + " body", read[0], () -> bytes);
        }
    }

    void group(NOX_HANDLE doc, int g) {
        String what = "group " + g;
        NOX_HANDLE group = handle();
        if (!line(what, jni.GetGroup(acc, doc, g, group))) return;
        NOX_SIZE levels = new NOX_SIZE();
        if (!line(what + " levels", jni.GetNumOfLevels(acc, group, levels), () -> Integer.toString(levels.size))
            || levels.size <= 0)
            return;
        NOX_HANDLE first = handle();
        if (!line(what + " first area", jni.GetArea(acc, group, 0, 0, first))) return;
        for (String key : new String[] {"GroupName", "CreationDateTime", "ObjectiveLensInfo", "XYStagePosition",
                                        "AnalysisROIList", "ImagingROIList"})
            areaSet(first, key);
        channels = areaSet(first, "EnabledChannelIdList", null, null, "id");
        axisNames = areaSet(first, "Axes", null, null, "axisName");
        for (String channel : channels) areaSet(first, "ChannelInfo", "channelId", channel, null);
        axisSizes = new ArrayList<>();
        for (String axis : axisNames) {
            List<String> sizes = areaSet(first, "AxisInfo", "axisName", axis, "maxSize");
            axisSizes.add(sizes.isEmpty() ? 1L : Math.max(1L, Long.parseLong(sizes.get(0))));
        }
        if (g == 0)
            for (String key : new String[] {"SystemInfo", "UserComment"}) areaSet(first, key);
        for (int l = 0; l < levels.size; l++) {
            String level = g + "/" + l;
            NOX_RECT r = new NOX_RECT();
            line("level " + level + " size", jni.GetLevelImageSize(acc, group, l, r), () -> rect(r));
            NOX_SIZE areas = new NOX_SIZE();
            if (!line("level " + level + " areas", jni.GetNumOfArea(acc, group, l, areas),
                      () -> Integer.toString(areas.size)))
                continue;
            for (int a = 0; a < Math.min(areas.size, 64); a++) area(group, level, l, a);
        }
    }

    void document(NOX_HANDLE doc) {
        NOX_FILE_VERSION v = new NOX_FILE_VERSION();
        line("version", jni.GetFileVersion(acc, doc, v),
             () -> v.base.unMajor + "." + v.base.unMinor + "." + v.product.unMajor + "." + v.product.unMinor);
        for (NOX_AxisType axis : NOX_AxisType.values()) {
            NOX_STRING name = new NOX_STRING();
            line("axis name " + axis.ordinal(), jni.GetAxisName(acc, axis, name), () -> text(name.string));
        }
        NOX_SIZE groups = new NOX_SIZE();
        if (line("groups", jni.GetNumOfGroups(acc, doc, groups), () -> Integer.toString(groups.size)))
            for (int g = 0; g < Math.min(groups.size, 8); g++) group(doc, g);
        NOX_SIZE n = new NOX_SIZE();
        NOX_Result result = jni.GetThumbnailData(acc, doc, null, 0, n);
        ByteBuffer thumbnail = ByteBuffer.allocateDirect(result == OK && n.size > 0 ? n.size : 0);
        if (thumbnail.capacity() > 0) result = jni.GetThumbnailData(acc, doc, thumbnail, thumbnail.capacity(), n);
        line("thumbnail", result, () -> digest(thumbnail, thumbnail.capacity()));
        result = jni.GetSupportedCustomData(acc, doc, null, 0, n);
        NOX_CUSTOM_DATA_INFO[] infos = new NOX_CUSTOM_DATA_INFO[result == OK && n.size > 0 ? n.size : 0];
        for (int i = 0; i < infos.length; i++) infos[i] = new NOX_CUSTOM_DATA_INFO();
        if (infos.length > 0) result = jni.GetSupportedCustomData(acc, doc, infos, infos.length, n);
        StringBuilder shown = new StringBuilder(n.size + ":");
        for (NOX_CUSTOM_DATA_INFO info : infos)
            shown.append(' ').append(text(info.pszName)).append('=').append(text(info.pszDescription));
        line("custom data", result, shown::toString);
        for (NOX_CUSTOM_DATA_INFO info : infos) customData(doc, info.pszName);
    }

    void customData(NOX_HANDLE doc, String key) {
        NOX_PARAM params = key.equals("CroppedLevelImageSize")
            ? new NOX_PARAM(new NOX_PARAM_ELEMENT("groupId", "0"), new NOX_PARAM_ELEMENT("levelId", "0"))
            : null;
        NOX_SIZE64 size = new NOX_SIZE64();
        NOX_Result result = jni.GetCustomData(acc, doc, key, params, null, 0, size);
        ByteBuffer bytes = ByteBuffer.allocateDirect(result == OK ? (int) size.size : 0);
        if (result == OK && size.size > 0)
            result = jni.GetCustomData(acc, doc, key, params, bytes, bytes.capacity(), size);
        line("custom data " + text(key), result, () -> digest(bytes, Math.min(size.size, bytes.capacity())));
    }

    List<String> walk(String path) {
        NOX_HANDLE doc = handle();
        if (line("open", jni.Open(acc, path, 0, doc))) {
            document(doc);
            line("close", jni.Close(acc, doc));
        }
        return lines;
    }

    /** The walk's lines of the property-set and custom-data calls. */
    static boolean isPropertyCall(String what) {
        return what.startsWith("set ") || what.startsWith("custom data");
    }

    /** The C host's walk, each of the plug-in's result codes as the NOX_Result a Java program is told. */
    static List<String> cWalk(String tool, String plugin, String path) throws IOException, InterruptedException {
        Process process = new ProcessBuilder(tool, plugin, path).redirectError(ProcessBuilder.Redirect.INHERIT).start();
        List<String> out = new ArrayList<>();
        try (BufferedReader reader =
                 new BufferedReader(new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8))) {
            for (String line; (line = reader.readLine()) != null;) {
                int arrow = line.indexOf(" -> ");
                int end = line.indexOf(' ', arrow + 4);
                String code = end < 0 ? line.substring(arrow + 4) : line.substring(arrow + 4, end);
                NOX_Result told = PluginResults.of(Integer.parseInt(code), isPropertyCall(line));
                out.add(line.substring(0, arrow + 4) + told + (end < 0 ? "" : line.substring(end)));
            }
        }
        if (process.waitFor() != 0) throw new IOException(tool + " exited with " + process.exitValue());
        return out;
    }

    public static void main(String[] args) throws Exception {
        String plugin = System.getProperty("zyl.plugin");
        String tool = System.getProperty("zyl.walkTool");
        int passed = 0, failed = 0, documentsWithBytes = 0;
        NOX_HANDLE acc = handle();
        if (jni.GetAccessor(plugin, acc) != OK) {
            System.out.println("FAILED: no accessor for " + plugin);
            System.out.println("0 passed, 1 failed");
            System.exit(1);
        }
        List<String> paths = new ArrayList<>();
        for (String arg : args) {
            java.io.File file = new java.io.File(arg);
            java.io.File[] inside = file.listFiles((dir, name) -> name.endsWith(".zyl"));
            if (inside == null) {
                paths.add(arg);
                continue;
            }
            java.util.Arrays.sort(inside);
            for (java.io.File document : inside) paths.add(document.getPath());
        }
        for (String path : paths) {
            List<String> expected = cWalk(tool, plugin, path);
            List<String> got = new NoxWalkTest(acc).walk(path);
            List<String> problems = new ArrayList<>();
            for (int i = 0; i < Math.max(expected.size(), got.size()) && problems.size() < 10; i++) {
                String e = i < expected.size() ? expected.get(i) : "(nothing)";
                String g = i < got.size() ? got.get(i) : "(nothing)";
                if (!e.equals(g)) problems.add("line " + (i + 1) + ": C host <" + e + "> Java <" + g + ">");
            }
            // A walk that reaches no tile compares nothing worth having.
            if (expected.stream().noneMatch(l -> l.matches(".* tile .* -> NOX_RESULT_SUCCESS set")))
                problems.add("the C host's walk reaches no tile");
            if (expected.stream().anyMatch(l -> l.matches(".* tile .* body -> NOX_RESULT_SUCCESS [1-9].*")))
                documentsWithBytes++;
            if (problems.isEmpty()) {
                passed++;
                System.out.println("walk of " + path + ": the " + got.size() + " answers equal the C host's");
            } else {
                failed++;
                System.out.println("FAILED: walk of " + path);
                for (String p : problems) System.out.println("  " + p);
            }
        }
        if (documentsWithBytes == 0) {
            failed++;
            System.out.println("FAILED: no walk read the bytes of a tile");
        }
        NOX_Result released = jni.ReleaseAccessor(acc);
        if (released != OK) {
            failed++;
            System.out.println("FAILED: ReleaseAccessor of the plug-in's accessor: " + released);
        }
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 && passed > 0 ? 0 : 1);
    }
}
