// The Python module vctool: the codec and the converters of the C library on
// numpy arrays, and the recording source of the program's --any-source.
//
//   encode(samples, bits) -> uint16 words
//   decode(words, bits) -> int16 samples
//   resample(samples, conversion, filters="long") -> int16 samples
//   Encoder(bits), Decoder(bits, silence=None), Converter(conversion,
//     filters="long"): the same block by block, with process() and reset()
//   read_recording(path) -> (int16 samples at 7200 Hz, dict of facts)
//   Recording(path): the same block by block, with read(max) and facts
//
// A conversion is named by its rates, "7200>14400" and so on, as in
// CONVERSIONS. Errors of the library become ValueError or MemoryError;
// a recording that cannot be read becomes OSError.
#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recording/recordingsource.h"
#include "vctool/version.h"
#include "vctool/vctool.h"

namespace py = pybind11;

namespace {

using Samples = py::array_t<int16_t, py::array::c_style | py::array::forcecast>;
using Words = py::array_t<uint16_t, py::array::c_style | py::array::forcecast>;

void Check(vctool_status status) {
  if (status == VCTOOL_OK) return;
  if (status == VCTOOL_ERROR_NO_MEMORY) throw std::bad_alloc();
  throw py::value_error(vctool_status_text(status));
}

// The conversions by the names Python uses for them.
struct ConversionName {
  const char* name;
  vctool_conversion conversion;
};
constexpr ConversionName kConversions[] = {
    {"7200>14400", VCTOOL_7200_TO_14400},  {"7200>21600", VCTOOL_7200_TO_21600},
    {"7200>11025", VCTOOL_7200_TO_11025},  {"7200>22050", VCTOOL_7200_TO_22050},
    {"11025>7200", VCTOOL_11025_TO_7200},  {"22050>7200", VCTOOL_22050_TO_7200},
    {"22050>11025", VCTOOL_22050_TO_11025}, {"44100>11025", VCTOOL_44100_TO_11025},
};

vctool_conversion ConversionNamed(const std::string& name) {
  for (const ConversionName& c : kConversions) {
    if (name == c.name) return c.conversion;
  }
  throw py::value_error("unknown conversion '" + name + "'; see vctool.CONVERSIONS");
}

vctool_filters FiltersNamed(const std::string& name) {
  if (name == "long") return VCTOOL_FILTERS_LONG;
  if (name == "short") return VCTOOL_FILTERS_SHORT;
  throw py::value_error("filters must be 'long' or 'short', not '" + name + "'");
}

// A one-dimensional view of an array, so that any shape reads as its
// samples in order.
template <typename T>
const T* Flat(const py::array_t<T, py::array::c_style | py::array::forcecast>& a) {
  return a.data();
}

// Owns one library object; Process runs the whole block, growing the result
// to the room the library asks for.
class Encoder {
 public:
  explicit Encoder(int bits) { Check(vctool_encoder_create(bits, &encoder_)); }
  ~Encoder() { vctool_encoder_destroy(encoder_); }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  Words Process(const Samples& samples) {
    const size_t n = static_cast<size_t>(samples.size());
    Words words(static_cast<py::ssize_t>(vctool_encoder_output_room(encoder_, n)));
    size_t used = 0;
    size_t written = 0;
    {
      py::gil_scoped_release unlocked;
      Check(vctool_encoder_process(encoder_, Flat(samples), n, &used, words.mutable_data(),
                                   static_cast<size_t>(words.size()), &written));
    }
    return words;
  }
  void Reset() { Check(vctool_encoder_reset(encoder_)); }
  size_t Pending() const { return vctool_encoder_pending(encoder_); }

 private:
  vctool_encoder* encoder_ = nullptr;
};

class Decoder {
 public:
  Decoder(int bits, std::function<void(int)> silence) : silence_(std::move(silence)) {
    Check(vctool_decoder_create(bits, &decoder_));
    if (silence_) Check(vctool_decoder_recognise_silence(decoder_, 1, &Decoder::OnSilence, this));
  }
  ~Decoder() { vctool_decoder_destroy(decoder_); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  Samples Process(const Words& words) {
    const size_t n = static_cast<size_t>(words.size());
    Samples samples(static_cast<py::ssize_t>(vctool_decoder_output_room(decoder_, n)));
    size_t used = 0;
    size_t written = 0;
    // The silence callback calls back into Python, so the lock stays.
    Check(vctool_decoder_process(decoder_, Flat(words), n, &used, samples.mutable_data(),
                                 static_cast<size_t>(samples.size()), &written));
    samples.resize({static_cast<py::ssize_t>(written)});
    return samples;
  }
  void Reset() { Check(vctool_decoder_reset(decoder_)); }
  size_t Pending() const { return vctool_decoder_pending(decoder_); }

 private:
  static void OnSilence(void* self, uint16_t count) { static_cast<Decoder*>(self)->silence_(count); }

  vctool_decoder* decoder_ = nullptr;
  std::function<void(int)> silence_;
};

class Converter {
 public:
  Converter(const std::string& conversion, const std::string& filters) {
    Check(vctool_converter_create(ConversionNamed(conversion), FiltersNamed(filters), &converter_));
  }
  ~Converter() { vctool_converter_destroy(converter_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  Samples Process(const Samples& samples) {
    const size_t n = static_cast<size_t>(samples.size());
    Samples out(static_cast<py::ssize_t>(vctool_converter_output_room(converter_, n)));
    size_t used = 0;
    size_t written = 0;
    {
      py::gil_scoped_release unlocked;
      Check(vctool_converter_process(converter_, Flat(samples), n, &used, out.mutable_data(),
                                     static_cast<size_t>(out.size()), &written));
    }
    return out;
  }
  void Reset() { Check(vctool_converter_reset(converter_)); }

 private:
  vctool_converter* converter_ = nullptr;
};

// A path as the system takes it: a str (undecodable bytes as Python's
// surrogates), bytes or any os.PathLike.
std::string PathArgument(const py::object& path) {
  return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

// A text of the library's words in a Python string, whatever its bytes.
py::str Text(const std::string& text) {
  return py::reinterpret_steal<py::str>(
      PyUnicode_DecodeUTF8(text.data(), static_cast<py::ssize_t>(text.size()), "replace"));
}

// A path as Python shows file names: undecodable bytes become surrogates.
py::str PathText(const std::string& path) {
  return py::reinterpret_steal<py::str>(
      PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<py::ssize_t>(path.size())));
}

// ValueError("path: why").
[[noreturn]] void RaiseUnreadable(const std::string& path, const std::string& why) {
  py::str shown = PathText(path);
  PyErr_SetObject(PyExc_ValueError, py::str("{}: {}").format(shown, Text(why)).ptr());
  throw py::error_already_set();
}

std::unique_ptr<RecordingSource> OpenRecording(const std::string& path) {
  RecordingError error;
  std::unique_ptr<RecordingSource> source;
  {
    py::gil_scoped_release unlocked;
    source = RecordingSource::Open(path, &error);
  }
  if (source) return source;
  if (error.systemError != 0) {
    errno = error.systemError;
    py::str shown = PathText(path);
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, shown.ptr());
    throw py::error_already_set();
  }
  // As ctypes does when a library cannot be loaded.
  if (error.librariesMissing) {
    PyErr_SetObject(PyExc_OSError, Text(error.message).ptr());
    throw py::error_already_set();
  }
  RaiseUnreadable(path, error.message);
}

py::dict FactsOf(const RecordingSource& source) {
  const RecordingFacts& f = source.Facts();
  py::dict facts;
  facts["format"] = Text(f.format);
  facts["encoding"] = Text(f.encoding);
  facts["rate"] = f.rate;
  facts["channels"] = f.channels;
  facts["frames"] = f.frames ? py::object(py::int_(*f.frames)) : py::object(py::none());
  facts["duration_ms"] = source.DurationMs();
  facts["resampled"] = source.Resampled();
  facts["clipped"] = source.ClippedSamples();
  return facts;
}

// The whole recording at 7200 Hz, and what the file says about itself.
py::tuple ReadRecording(const py::object& pathArgument) {
  const std::string path = PathArgument(pathArgument);
  std::unique_ptr<RecordingSource> source = OpenRecording(path);
  std::vector<int16_t> samples;
  {
    py::gil_scoped_release unlocked;
    int16_t block[4096];
    for (size_t n; (n = source->Read(block, std::size(block))) > 0;) samples.insert(samples.end(), block, block + n);
  }
  if (!source->ReadError().empty()) RaiseUnreadable(path, source->ReadError());
  Samples out(static_cast<py::ssize_t>(samples.size()));
  std::copy(samples.begin(), samples.end(), out.mutable_data());
  return py::make_tuple(out, FactsOf(*source));
}

// A recording read block by block, so that memory stays the same however
// long it is.
class Recording {
 public:
  explicit Recording(const py::object& path) : path_(PathArgument(path)), source_(OpenRecording(path_)) {}

  Samples Read(size_t max) {
    if (!source_) throw py::value_error("the recording is closed");
    Samples out(static_cast<py::ssize_t>(max));
    size_t n = 0;
    {
      py::gil_scoped_release unlocked;
      n = source_->Read(out.mutable_data(), max);
    }
    if (n == 0 && !source_->ReadError().empty()) RaiseUnreadable(path_, source_->ReadError());
    out.resize({static_cast<py::ssize_t>(n)});
    return out;
  }
  py::dict Facts() const {
    if (!source_) throw py::value_error("the recording is closed");
    return FactsOf(*source_);
  }
  void Close() { source_.reset(); }

 private:
  std::string path_;
  std::unique_ptr<RecordingSource> source_;
};

}  // namespace

PYBIND11_MODULE(vctool, m) {
  m.doc() = "The vctool speech codec (ADPCM at 7200 Hz, 2, 3 or 4 bits per sample) and its sample-rate converters.";
  m.attr("__version__") = VCTOOL_VERSION_STRING;
  py::list names;
  for (const ConversionName& c : kConversions) names.append(c.name);
  m.attr("CONVERSIONS") = py::tuple(names);
  m.attr("codec_version") = py::dict(py::arg("long") = vctool_codec_version(VCTOOL_FILTERS_LONG),
                                     py::arg("short") = vctool_codec_version(VCTOOL_FILTERS_SHORT));

  py::class_<Encoder>(m, "Encoder", "Samples to compressed words, block by block; a partial frame waits.")
      .def(py::init<int>(), py::arg("bits"))
      .def("process", &Encoder::Process, py::arg("samples"), "Encodes every frame the samples complete.")
      .def("reset", &Encoder::Reset, "Starts a new stream.")
      .def_property_readonly("pending", &Encoder::Pending, "Samples waiting for a frame.");

  py::class_<Decoder>(m, "Decoder", "Compressed words to samples, block by block; a partial group waits.")
      .def(py::init<int, std::function<void(int)>>(), py::arg("bits"), py::arg("silence") = nullptr,
           "silence: when given, silence records are recognised and it is called with each count.")
      .def("process", &Decoder::Process, py::arg("words"), "Decodes every code group the words complete.")
      .def("reset", &Decoder::Reset, "Starts a new stream.")
      .def_property_readonly("pending", &Decoder::Pending, "Words waiting for a group.");

  py::class_<Converter>(m, "Converter", "One interpolator or decimator, block by block.")
      .def(py::init<const std::string&, const std::string&>(), py::arg("conversion"), py::arg("filters") = "long")
      .def("process", &Converter::Process, py::arg("samples"), "Converts the samples; the filter keeps its history.")
      .def("reset", &Converter::Reset, "Starts a new stream.");

  m.def(
      "encode", [](const Samples& samples, int bits) { return Encoder(bits).Process(samples); }, py::arg("samples"),
      py::arg("bits"), "Encodes a whole stream; a trailing partial frame is not encoded.");
  m.def(
      "decode", [](const Words& words, int bits) { return Decoder(bits, nullptr).Process(words); }, py::arg("words"),
      py::arg("bits"), "Decodes a whole stream; one or two trailing words are not decoded.");
  m.def(
      "resample",
      [](const Samples& samples, const std::string& conversion, const std::string& filters) {
        return Converter(conversion, filters).Process(samples);
      },
      py::arg("samples"), py::arg("conversion"), py::arg("filters") = "long", "Converts a whole stream.");
  py::class_<Recording>(m, "Recording",
                        "Any recording libsndfile reads, as read_recording gives it, block by block.")
      .def(py::init<const py::object&>(), py::arg("path"),
           "Opens it; OSError and ValueError as read_recording raises them.")
      .def("read", &Recording::Read, py::arg("max") = 65536,
           "Up to max samples at 7200 Hz; none at the end. ValueError when reading fails part-way.")
      .def_property_readonly("facts", &Recording::Facts,
                             "What the file says about itself; duration_ms and clipped count what has been read.")
      .def("close", &Recording::Close, "Closes the file.")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](Recording& r, const py::args&) { r.Close(); });

  m.def("read_recording", &ReadRecording, py::arg("path"),
        "Any recording libsndfile reads, mixed to mono and resampled to 7200 Hz as vctool --any-source does: "
        "(int16 samples, facts). OSError when the file cannot be opened or libsndfile or libsoxr cannot be "
        "loaded, ValueError when it is no recording.");
}
