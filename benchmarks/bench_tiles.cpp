// Timed loops over the files of make_bench_files: the first tile of a
// freshly opened document, every tile of level 0, and one or eight documents
// read from several threads, through the shipped plug-in and, for the same
// tiles, through pread of the container's byte ranges and libtiff's raw
// tile reads; and the tile request (_AC_GetImage) of one channel among 256
// whose record is the last, or the first, stored at its cell.
//   bench_tiles PLUGIN FOLDER SIDE LARGE_SIDE FIGURES [benchmark flags]
// Besides the usual console report, FIGURES receives one line per benchmark:
// name, threads, the wall-clock seconds of one round (one iteration of every
// thread) and the tiles that round reads; the median when repetitions are
// asked for.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "BenchFiles.h"
#include "BenchHost.h"

namespace {

constexpr int kThreads = 8;
std::string g_plugin;

// The readers of the timed loops, each with ReadWhole(reader, index,
// buffer): true when the tile filled the buffer.

bool ReadWhole(const bench::Slide& slide, uint64_t index, std::vector<uint8_t>& buffer) {
  return slide.Read(index, buffer.data(), buffer.size()) == buffer.size();
}

// A libtiff handle on the TIFF, as libtiff opens a file by default (mapped).
struct Tiff {
  explicit Tiff(const std::string& path) : tif(TIFFOpen(path.c_str(), "r")) {}
  ~Tiff() {
    if (tif != nullptr)
      TIFFClose(tif);
  }
  Tiff(const Tiff&) = delete;
  Tiff& operator=(const Tiff&) = delete;
  TIFF* tif;
};

bool ReadWhole(const Tiff& tiff, uint64_t index, std::vector<uint8_t>& buffer) {
  const auto size = static_cast<tmsize_t>(buffer.size());
  return tiff.tif != nullptr && TIFFReadRawTile(tiff.tif, static_cast<uint32_t>(index), buffer.data(), size) == size;
}

// Every tile as one pread of its byte range in the container: the floor for
// any reader of the file.
struct Pread {
  explicit Pread(const bench::Files& f) : files(f), fd(open(f.container.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~Pread() {
    if (fd >= 0)
      close(fd);
  }
  Pread(const Pread&) = delete;
  Pread& operator=(const Pread&) = delete;
  const bench::Files& files;
  int fd;
};

bool ReadWhole(const Pread& file, uint64_t index, std::vector<uint8_t>& buffer) {
  const auto offset = static_cast<off_t>(kbtwriter::GridTileOffset(file.files.grid, index));
  return pread(file.fd, buffer.data(), buffer.size(), offset) == static_cast<ssize_t>(buffer.size());
}

// Reads every tile once: true when each holds the bytes written for it.
template <typename Reader>
bool HandsOutEveryTile(const Reader& reader, const bench::Files& files) {
  std::vector<uint8_t> buffer(files.grid.tileBytes);
  for (uint64_t i = 0; i < files.Tiles(); ++i)
    if (!ReadWhole(reader, i, buffer) || !bench::IsTile(i, buffer.data(), buffer.size()))
      return false;
  return true;
}

// Documents opened once for the whole run, each read once (and checked)
// before any timed loop reads it. Copy n of a path is a document of its own.
class OpenSlides {
public:
  const bench::Slide* Get(const bench::Files& files, int copy, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<bench::Slide>& slide = slides_[{files.zyl, copy}];
    if (slide)
      return slide.get();
    std::unique_ptr<bench::Slide> opened;
    try {
      opened = std::make_unique<bench::Slide>(bench::LoadedPlugin(g_plugin), files.zyl);
    } catch (const std::exception& e) {
      error = e.what();
      return nullptr;
    }
    if (opened->Tiles() != files.Tiles() || !HandsOutEveryTile(*opened, files)) {
      error = "the plug-in does not hand out the tiles of " + files.zyl;
      return nullptr;
    }
    slide = std::move(opened);
    return slide.get();
  }
  void CloseAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    slides_.clear();
  }

private:
  std::mutex mutex_;
  std::map<std::pair<std::string, int>, std::unique_ptr<bench::Slide>> slides_;
};

OpenSlides& Slides() {
  static OpenSlides slides;
  return slides;
}

void CountTiles(benchmark::State& state, uint64_t tiles) { state.counters["tiles"] = static_cast<double>(tiles); }

// Fails the benchmark before its first iteration. The loop is still
// entered, so that every thread of a threaded run meets the others at its
// start.
void Skip(benchmark::State& state, const std::string& error) {
  state.SkipWithError(error.c_str());
  for (auto _ : state) {
  }
}

// Opens a reader (open() gives null when it cannot) and reads the first tile;
// the time of closing it is not counted.
template <typename Open>
void FirstTile(benchmark::State& state, const bench::Files& files, Open open) {
  std::vector<uint8_t> buffer(files.grid.tileBytes);
  for (auto _ : state) {
    auto reader = open();
    const bool whole = reader && ReadWhole(*reader, 0, buffer);
    state.PauseTiming();
    reader.reset();
    state.ResumeTiming();
    if (!whole || !bench::IsTile(0, buffer.data(), buffer.size())) {
      state.SkipWithError("the first tile did not arrive");
      break;
    }
  }
  CountTiles(state, 1);
}

void FirstTilePlugin(benchmark::State& state, const bench::Files& files) {
  Plugin& plugin = bench::LoadedPlugin(g_plugin);
  FirstTile(state, files, [&]() -> std::unique_ptr<bench::Slide> {
    try {
      return std::make_unique<bench::Slide>(plugin, files.zyl);
    } catch (const std::exception&) {
      return nullptr;
    }
  });
}

void FirstTileLibtiff(benchmark::State& state, const bench::Files& files) {
  FirstTile(state, files, [&] { return std::make_unique<Tiff>(files.tiff); });
}

// Reads tiles [first, end) once per iteration.
template <typename Reader>
void Tiles(benchmark::State& state, const bench::Files& files, const Reader& reader, uint64_t first, uint64_t end) {
  std::vector<uint8_t> buffer(files.grid.tileBytes);
  for (auto _ : state) {
    bool whole = true;
    for (uint64_t i = first; whole && i < end; ++i)
      whole = ReadWhole(reader, i, buffer);
    if (!whole) {
      state.SkipWithError("a tile read failed");
      break;
    }
  }
  CountTiles(state, end - first);
}

// The slide of the files for this thread: copy 0, or a copy of its own.
const bench::Slide* SlideFor(benchmark::State& state, const bench::Files& files, bool ownCopy) {
  std::string error;
  const bench::Slide* slide = Slides().Get(files, ownCopy ? state.thread_index() : 0, error);
  if (slide == nullptr)
    Skip(state, error);
  return slide;
}

void AllTilesPlugin(benchmark::State& state, const bench::Files& files) {
  if (const bench::Slide* slide = SlideFor(state, files, false))
    Tiles(state, files, *slide, 0, files.Tiles());
}

template <typename Reader>
void AllTilesOf(benchmark::State& state, const bench::Files& files, const Reader& reader) {
  if (!HandsOutEveryTile(reader, files))
    Skip(state, "the reader does not find the tiles where the writer put them");
  else
    Tiles(state, files, reader, 0, files.Tiles());
}

void AllTilesPread(benchmark::State& state, const bench::Files& files) { AllTilesOf(state, files, Pread(files)); }

void AllTilesLibtiff(benchmark::State& state, const bench::Files& files) { AllTilesOf(state, files, Tiff(files.tiff)); }

// One document, its tiles split into one run of consecutive tiles per thread.
void OneDocument(benchmark::State& state, const bench::Files& files) {
  const uint64_t n = files.Tiles();
  const auto threads = static_cast<uint64_t>(state.threads());
  const auto k = static_cast<uint64_t>(state.thread_index());
  if (const bench::Slide* slide = SlideFor(state, files, false))
    Tiles(state, files, *slide, n * k / threads, n * (k + 1) / threads);
}

// A document of its own for each thread (the same file opened once per
// thread), each read whole.
void OwnDocuments(benchmark::State& state, const bench::Files& files) {
  if (const bench::Slide* slide = SlideFor(state, files, true))
    Tiles(state, files, *slide, 0, files.Tiles());
}

// The same reads as pread, on a descriptor of each thread's own: how far
// the machine itself lets reads of one file scale.
void OwnDescriptorsPread(benchmark::State& state, const bench::Files& files) { AllTilesPread(state, files); }

// The planes document, opened once, its areas taken and every tile asked
// once before any timed loop; null (with the error) when it cannot be.
struct PlaneSlide {
  std::unique_ptr<bench::Slide> slide;
  std::vector<void*> areas;
  std::string error;
};

std::unique_ptr<PlaneSlide> g_planes;

PlaneSlide& Planes(const bench::PlaneFiles& files) {
  static std::once_flag once;
  std::call_once(once, [&] {
    g_planes = std::make_unique<PlaneSlide>();
    PlaneSlide& planes = *g_planes;
    try {
      planes.slide = std::make_unique<bench::Slide>(bench::LoadedPlugin(g_plugin), files.zyl);
    } catch (const std::exception& e) {
      planes.error = e.what();
      return;
    }
    for (uint64_t i = 0; i < files.Cells() && planes.error.empty(); ++i) {
      void* area = planes.slide->Area(i);
      for (unsigned c = 0; c < bench::PlaneFiles::kChannels && area != nullptr; ++c)
        if (planes.slide->Tile(area, std::to_wstring(c).c_str()) == nullptr)
          area = nullptr;
      if (area == nullptr)
        planes.error = "the plug-in does not hand out every tile of " + files.zyl;
      planes.areas.push_back(area);
    }
  });
  return *g_planes;
}

// The tile of a channel at every area, the channel taking turns between two
// neighbours so that no area answers from the tile it found last: channels
// 255 and 254 have the last records stored at each cell, 0 and 1 the first.
void Lookup(benchmark::State& state, const bench::PlaneFiles& files, const wchar_t* one, const wchar_t* other) {
  PlaneSlide& planes = Planes(files);
  if (!planes.error.empty())
    return Skip(state, planes.error);
  bool turn = false;
  for (auto _ : state) {
    const wchar_t* channel = (turn = !turn) ? one : other;
    for (void* area : planes.areas)
      benchmark::DoNotOptimize(planes.slide->Tile(area, channel));
  }
  CountTiles(state, planes.areas.size());
}

void LookupLastStored(benchmark::State& state, const bench::PlaneFiles& files) { Lookup(state, files, L"255", L"254"); }
void LookupFirstStored(benchmark::State& state, const bench::PlaneFiles& files) { Lookup(state, files, L"0", L"1"); }

// The console report, and the figures file of the script.
class FigureReporter : public benchmark::ConsoleReporter {
public:
  explicit FigureReporter(const std::string& path)
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular), figures_(path) {}
  bool ReportContext(const Context& context) override {
    return figures_.good() && ConsoleReporter::ReportContext(context);
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      failed_ = failed_ || run.error_occurred;
      const bool wanted = run.repetitions <= 1 ? run.run_type == Run::RT_Iteration
                                               : run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!wanted || run.error_occurred)
        continue;
      // A threaded run reports the wall-clock time over the iterations of
      // all threads together; one round of every thread takes threads times
      // that, and reads the tiles counted over all threads.
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) *
                             static_cast<double>(run.threads);
      const auto tiles = run.counters.find("tiles");
      figures_ << run.run_name.function_name << '\t' << run.threads << '\t' << seconds << '\t'
               << (tiles == run.counters.end() ? 0.0 : tiles->second.value) << '\n';
    }
    figures_.flush();
  }
  bool Failed() const { return failed_ || !figures_.good(); }

private:
  std::ofstream figures_;
  bool failed_ = false;
};

uint32_t Side(const char* text) { return static_cast<uint32_t>(std::stoul(text)); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s PLUGIN FOLDER SIDE LARGE_SIDE FIGURES [benchmark flags]\n", argv[0]);
    return 2;
  }
  g_plugin = argv[1];
  const bench::Files small = bench::FilesIn(argv[2], bench::TileSize::Small, Side(argv[3]));
  const bench::Files large = bench::FilesIn(argv[2], bench::TileSize::Large, Side(argv[4]));

  // Wall-clock time throughout: the figures compare elapsed time.
  const auto add = [](const std::string& name, void (*fn)(benchmark::State&, const bench::Files&),
                      const bench::Files& files) {
    return benchmark::RegisterBenchmark(name.c_str(), fn, files)->UseRealTime()->Unit(benchmark::kMillisecond);
  };
  add("first_tile/plugin/small", FirstTilePlugin, small);
  add("first_tile/libtiff/small", FirstTileLibtiff, small);
  for (const bench::Files* files : {&small, &large}) {
    add("all_tiles/plugin/" + files->name, AllTilesPlugin, *files);
    add("all_tiles/pread/" + files->name, AllTilesPread, *files);
    add("all_tiles/libtiff/" + files->name, AllTilesLibtiff, *files);
  }
  add("one_document/plugin/large", OneDocument, large)->Threads(1)->Threads(kThreads);
  add("own_documents/plugin/large", OwnDocuments, large)->Threads(1)->Threads(kThreads);
  add("own_documents/pread/large", OwnDescriptorsPread, large)->Threads(1)->Threads(kThreads);
  const bench::PlaneFiles planes = bench::PlanesIn(argv[2]);
  for (const auto& [name, fn] : {std::pair{"lookup/plugin/last_stored", LookupLastStored},
                                 std::pair{"lookup/plugin/first_stored", LookupFirstStored}})
    benchmark::RegisterBenchmark(name, fn, planes)->UseRealTime()->Unit(benchmark::kMicrosecond);

  FigureReporter reporter(argv[5]);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  Slides().CloseAll();
  g_planes.reset();
  benchmark::Shutdown();
  return reporter.Failed() ? 1 : 0;
}
