// Timed loops over the files of make_bench_files: the first tile of a
// freshly opened document, every tile of level 0, and one or eight documents
// read from several threads, through the shipped plug-in and, for the same
// tiles, through pread of the container's byte ranges and libtiff's raw
// tile reads.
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
#include <optional>
#include <vector>

#include "BenchFiles.h"
#include "BenchHost.h"

namespace {

constexpr int kThreads = 8;
std::string g_plugin;

// Documents opened once for the whole run, each read once (and checked)
// before any timed loop reads it. Copy n of a path is a document of its own.
class OpenSlides {
public:
  const bench::Slide* Get(const bench::Files& files, int copy, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<bench::Slide>& slide = slides_[{files.zyl, copy}];
    if (!slide) {
      std::unique_ptr<bench::Slide> opened;
      try {
        opened = std::make_unique<bench::Slide>(bench::LoadedPlugin(g_plugin), files.zyl);
      } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
      }
      if (opened->Tiles() != files.Tiles()) {
        error = "the plug-in shows " + std::to_string(opened->Tiles()) + " areas of level 0 in " + files.zyl;
        return nullptr;
      }
      std::vector<uint8_t> buffer(files.grid.tileBytes);
      for (uint64_t i = 0; i < files.Tiles(); ++i) {
        if (opened->Read(i, buffer.data(), buffer.size()) != buffer.size() ||
            !bench::IsTile(i, buffer.data(), buffer.size())) {
          error = "the plug-in does not hand out tile " + std::to_string(i) + " of " + files.zyl;
          return nullptr;
        }
      }
      slide = std::move(opened);
    }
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

// Reads tiles [first, end) of the slide once; false (with the state's error
// set) when one does not arrive whole.
bool ReadTiles(benchmark::State& state, const bench::Slide& slide, uint64_t first, uint64_t end,
               std::vector<uint8_t>& buffer) {
  for (uint64_t i = first; i < end; ++i)
    if (slide.Read(i, buffer.data(), buffer.size()) != buffer.size()) {
      state.SkipWithError("a tile read failed");
      return false;
    }
  return true;
}

void FirstTilePlugin(benchmark::State& state, const bench::Files& files) {
  Plugin& plugin = bench::LoadedPlugin(g_plugin);
  std::vector<uint8_t> buffer(files.grid.tileBytes);
  for (auto _ : state) {
    std::optional<bench::Slide> slide;
    try {
      slide.emplace(plugin, files.zyl);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    const bool whole = slide->Read(0, buffer.data(), buffer.size()) == buffer.size();
    state.PauseTiming();
    slide.reset();
    state.ResumeTiming();
    if (!whole || !bench::IsTile(0, buffer.data(), buffer.size())) {
      state.SkipWithError("the first tile did not arrive");
      break;
    }
  }
  CountTiles(state, 1);
}

// A libtiff handle on the TIFF, as libtiff opens a file by default (mapped).
struct Tiff {
  explicit Tiff(const std::string& path) : tif(TIFFOpen(path.c_str(), "r")) {}
  ~Tiff() {
    if (tif != nullptr)
      TIFFClose(tif);
  }
  bool Read(uint64_t index, std::vector<uint8_t>& buffer) const {
    const auto size = static_cast<tmsize_t>(buffer.size());
    return TIFFReadRawTile(tif, static_cast<uint32_t>(index), buffer.data(), size) == size;
  }
  TIFF* tif;
};

void FirstTileLibtiff(benchmark::State& state, const bench::Files& files) {
  std::vector<uint8_t> buffer(files.grid.tileBytes);
  for (auto _ : state) {
    std::optional<Tiff> tiff;
    tiff.emplace(files.tiff);
    const bool whole = tiff->tif != nullptr && tiff->Read(0, buffer);
    state.PauseTiming();
    tiff.reset();
    state.ResumeTiming();
    if (!whole || !bench::IsTile(0, buffer.data(), buffer.size())) {
      state.SkipWithError("libtiff did not read the first tile");
      break;
    }
  }
  CountTiles(state, 1);
}

void AllTilesPlugin(benchmark::State& state, const bench::Files& files) {
  std::string error;
  const bench::Slide* slide = Slides().Get(files, 0, error);
  if (slide == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<uint8_t> buffer(files.grid.tileBytes);
  for (auto _ : state)
    if (!ReadTiles(state, *slide, 0, files.Tiles(), buffer))
      break;
  CountTiles(state, files.Tiles());
}

// Every tile as one pread of its byte range in the container: the floor for
// any reader of the file.
void AllTilesPread(benchmark::State& state, const bench::Files& files) {
  const int fd = open(files.container.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<uint8_t> buffer(files.grid.tileBytes);
  const auto readTile = [&](uint64_t i) {
    const auto offset = static_cast<off_t>(kbtwriter::GridTileOffset(files.grid, i));
    return pread(fd, buffer.data(), buffer.size(), offset) == static_cast<ssize_t>(buffer.size());
  };
  bool sound = fd >= 0;
  for (uint64_t i = 0; sound && i < files.Tiles(); ++i)
    sound = readTile(i) && bench::IsTile(i, buffer.data(), buffer.size());
  if (!sound)
    state.SkipWithError("pread does not find the tiles where the writer put them");
  for (auto _ : state) {
    if (!sound)
      break;
    for (uint64_t i = 0; i < files.Tiles(); ++i)
      benchmark::DoNotOptimize(readTile(i));
  }
  if (fd >= 0)
    close(fd);
  CountTiles(state, files.Tiles());
}

void AllTilesLibtiff(benchmark::State& state, const bench::Files& files) {
  const Tiff tiff(files.tiff);
  std::vector<uint8_t> buffer(files.grid.tileBytes);
  bool sound = tiff.tif != nullptr;
  for (uint64_t i = 0; sound && i < files.Tiles(); ++i)
    sound = tiff.Read(i, buffer) && bench::IsTile(i, buffer.data(), buffer.size());
  if (!sound)
    state.SkipWithError("libtiff does not read the tiles");
  for (auto _ : state) {
    if (!sound)
      break;
    for (uint64_t i = 0; i < files.Tiles(); ++i)
      benchmark::DoNotOptimize(tiff.Read(i, buffer));
  }
  CountTiles(state, files.Tiles());
}

// One document, its tiles split into one run of consecutive tiles per thread.
void OneDocument(benchmark::State& state, const bench::Files& files) {
  std::string error;
  const bench::Slide* slide = Slides().Get(files, 0, error);
  if (slide == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  const uint64_t n = files.Tiles();
  const auto threads = static_cast<uint64_t>(state.threads());
  const auto k = static_cast<uint64_t>(state.thread_index());
  const uint64_t first = n * k / threads, end = n * (k + 1) / threads;
  std::vector<uint8_t> buffer(files.grid.tileBytes);
  for (auto _ : state)
    if (!ReadTiles(state, *slide, first, end, buffer))
      break;
  CountTiles(state, end - first);
}

// A document of its own for each thread (the same file opened once per
// thread), each read whole.
void OwnDocuments(benchmark::State& state, const bench::Files& files) {
  std::string error;
  const bench::Slide* slide = Slides().Get(files, state.thread_index(), error);
  if (slide == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<uint8_t> buffer(files.grid.tileBytes);
  for (auto _ : state)
    if (!ReadTiles(state, *slide, 0, files.Tiles(), buffer))
      break;
  CountTiles(state, files.Tiles());
}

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

  FigureReporter reporter(argv[5]);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  Slides().CloseAll();
  benchmark::Shutdown();
  return reporter.Failed() ? 1 : 0;
}
