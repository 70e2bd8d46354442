// The extension vctool._vctool: the codec and the converters of the C library
// on numpy arrays, and the recording source of the program's --any-source.
// The package vctool (python/vctool/) is the public face over it.
//
//   encode(samples, bits) -> uint16 words
//   decode(words, bits) -> int16 samples
//   resample(samples, conversion, filters) -> int16 samples
//   Encoder(bits), Decoder(bits, silence=None), Converter(conversion,
//     filters="long"): the same block by block
//   read_recording(path bytes) -> (int16 samples at 7200 Hz, dict of facts)
//   Recording(path bytes): the same block by block, with read(max) and facts
//
// Every object locks itself, as CPython's zlib objects do: a call that finds
// the object busy waits for it with the GIL released, so that concurrent
// calls on one object run one after the other, each on the state the last
// one left. The codec and the converters run with the GIL released.
//
// Samples are taken only as one-dimensional buffers of 16-bit signed values
// and words of 16-bit unsigned ones, in any stride; anything else is refused
// with a TypeError or ValueError that says what was given and how to make
// it fit.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capi/objects.h"
#include "codec/state.h"
#ifndef VCTOOL_PYTHON_WITHOUT_RECORDINGS
#include "recording/recordingsource.h"
#endif
#include "vctool/version.h"
#include "vctool/vctool.h"

namespace py = pybind11;

namespace {

using Samples = py::array_t<int16_t>;
using Words = py::array_t<uint16_t>;

// The layout of the pickled state; a different number is refused.
constexpr int kStateFormat = 1;

// Turns a library status into the exception Python sees: pybind11 translates std::bad_alloc to
// MemoryError and py::value_error to ValueError, here with the library's own text for the status.
// Out of memory is tested first, since it would otherwise reach Python as a fault of the
// arguments.
void Check(vctool_status status) {
  if (status == VCTOOL_OK) return;
  if (status == VCTOOL_ERROR_NO_MEMORY) throw std::bad_alloc();
  throw py::value_error(vctool_status_text(status));
}

// The room a library object asks for, in elements.
template <typename Object>
size_t RoomFor(vctool_status (*room)(const Object*, size_t, size_t*), const Object* object, size_t n) {
  // The room may depend on the state of the object as well as on n, so it has to be asked under
  // the same lock as the process call that relies on it. RunBlock does both inside its caller's
  // lock.
  size_t r = 0;
  Check(room(object, n, &r));
  return r;
}

// Python's bool is a subclass of int, so True passes the int test and has to be turned away by
// name. Otherwise it would be read as 1 and reported as a number out of range instead of a wrong
// type.
void CheckBits(const py::object& bits) {
  if (!py::isinstance<py::int_>(bits) || py::isinstance<py::bool_>(bits)) {
    throw py::type_error("bits must be the int 2, 3 or 4, not " + std::string(py::str(py::type::of(bits).attr("__name__"))));
  }
}

// Reads the number as long long before the range test, so that a large value is reported as given
// and not cut to an int first. The result is always 2, 3 or 4, which RestoreCodecState relies on
// when it indexes STEPMAXTAB and shifts by bits.
int BitsOf(const py::object& bits) {
  CheckBits(bits);
  const long long b = bits.cast<long long>();
  if (b < 2 || b > 4) throw py::value_error("bits must be 2, 3 or 4, not " + std::to_string(b));
  return static_cast<int>(b);
}

// ---- Input blocks -------------------------------------------------------------

// What the values of a block are, and what the messages call them.
struct BlockKind {
  const char* name;       // "samples", "words"
  char format;            // struct format letter: 'h' int16, 'H' uint16
  const char* dtype;      // "int16", "uint16"
  const char* npDtype;    // "np.int16"
  const char* leBytes;    // the dtype of little-endian bytes: "<i2"
  const char* otherHint;  // the fix for the other 16-bit type
};
constexpr BlockKind kSamplesKind = {"samples", 'h', "int16", "np.int16", "<i2", "x.view(np.int16)"};
constexpr BlockKind kWordsKind = {"words", 'H', "uint16", "np.uint16", "<u2", "words.view(np.uint16)"};

std::string TypeName(py::handle obj) { return py::str(py::type::of(obj).attr("__name__")); }

// "float64" for a numpy array, else the buffer's format in struct's letters.
std::string ElementName(py::handle obj, const Py_buffer& view) {
  if (py::hasattr(obj, "dtype")) return py::str(obj.attr("dtype"));
  // In the buffer protocol a null format means unsigned bytes, hence the "B". CheckType makes the
  // same substitution, so the message names the type that was tested.
  return TypeName(obj) + " of '" + (view.format ? view.format : "B") + "' items";
}

// Writes the shape as Python prints a tuple: one dimension keeps its trailing comma, as in (5,),
// while two give (3, 2) and none gives ().
std::string ShapeText(const Py_buffer& view) {
  std::string s = "(";
  for (int i = 0; i < view.ndim; ++i) {
    if (i > 0) s += ", ";
    s += std::to_string(view.shape[i]);
  }
  return s + (view.ndim == 1 ? ",)" : ")");
}

// A one-dimensional run of 16-bit values, borrowed from a Python buffer when
// it lies contiguous in the machine's byte order, else copied.
class Block {
 public:
  // Checks the type before the shape, so an array wrong in both is reported by its type. Needs the
  // GIL, and leaves data_ and count_ describing count_ adjacent native 16-bit values, wherever
  // they are stored.
  Block(py::handle obj, const BlockKind& kind) {
    if (!PyObject_CheckBuffer(obj.ptr()) || PyUnicode_Check(obj.ptr())) {
      throw py::type_error(std::string(kind.name) + " must be a 1-D numpy array of " + kind.dtype + ", not " +
                           TypeName(obj) + "; use np.asarray(x, dtype=" + kind.npDtype + ")");
    }
    // These flags ask for the format, shape and strides and do not ask for write access, so
    // read-only arrays and sliced ones are accepted. CheckType needs the format and the copy loop
    // below needs the strides.
    if (PyObject_GetBuffer(obj.ptr(), &view_, PyBUF_RECORDS_RO) != 0) throw py::error_already_set();
    held_ = true;
    CheckType(obj, kind);
    if (view_.ndim != 1) {
      std::string text = std::string(kind.name) + " must be 1-D, not of shape " + ShapeText(view_);
      if (view_.ndim == 0) {
        // The hint follows the shape. An int16 array of shape (1000, 2) is taken for two channels
        // and told how to mix them; (2, 1000) has more than 16 columns and gets the ravel hint, as
        // does a single column.
        text += "; use np.atleast_1d(x)";
      } else if (view_.ndim == 2 && kind.format == 'h' && view_.shape[1] > 1 && view_.shape[1] <= 16) {
        text += ", which looks like " + std::to_string(view_.shape[1]) +
                " channels; mix them to one with x.mean(axis=1).round().astype(np.int16)";
      } else {
        text += "; for one channel use x.ravel()";
      }
      throw py::value_error(text);
    }
    count_ = static_cast<size_t>(view_.shape[0]);
    // A missing stride means adjacent items, two bytes apart. Only that spacing in native order
    // can be borrowed; the pointer then belongs to the Python buffer and stays good as long as
    // this Block holds the view.
    const Py_ssize_t stride = view_.strides ? view_.strides[0] : 2;
    if (stride == 2 && !swapped_) {
      data_ = view_.buf;
      return;
    }
    copy_.resize(count_);
    const auto* base = static_cast<const char*>(view_.buf);
    for (size_t i = 0; i < count_; ++i) {
      uint16_t v;
      // The offset is signed because a stride may be negative: for x[::-1] it is -2 and buf points
      // at the first logical item, so i = 3 reads 6 bytes lower. For x[::2] it is 4 and i = 3
      // reads at 12. A stride can also give odd addresses, which memcpy handles.
      std::memcpy(&v, base + static_cast<Py_ssize_t>(i) * stride, sizeof v);
      // Exchanges the two bytes: 0x1234 shifts to 0x123400, joined with 0x12 gives 0x123412, and
      // the cast keeps 0x3412.
      copy_[i] = swapped_ ? static_cast<uint16_t>(v << 8 | v >> 8) : v;
    }
    data_ = copy_.data();
  }
  // The view has to last as long as the pointers from samples() and words(), which may lead into
  // it. Releasing it touches the Python object, so a Block must be destroyed with the GIL held;
  // the callers do so by keeping the GIL release inside a narrower scope.
  ~Block() {
    if (held_) PyBuffer_Release(&view_);
  }
  // A copy would release the same view twice, and its data_ could point into the other Block's
  // copy_.
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  size_t size() const { return count_; }
  // Both accessors view the same storage; int16_t and uint16_t may alias each other. Call the one
  // that matches the BlockKind given to the constructor, since nothing here remembers which it
  // was.
  const int16_t* samples() const { return static_cast<const int16_t*>(data_); }
  const uint16_t* words() const { return static_cast<const uint16_t*>(data_); }

 private:
  // Accepts one 16-bit item of the wanted signedness, with or without a byte-order mark, and sets
  // swapped_ on the way, so it has to run before the constructor chooses between borrowing and
  // copying. Otherwise it throws, with a hint chosen by the letter that was found.
  void CheckType(py::handle obj, const BlockKind& kind) {
    const char* f = view_.format ? view_.format : "B";
    constexpr bool kLittle = std::endian::native == std::endian::little;
    // Byte-order marks: native, or named explicitly.
    if (*f == '@' || *f == '=') {
      ++f;
    } else if (*f == '<' || *f == '>' || *f == '!') {
      // '>' and '!' both mean big-endian. On a little-endian machine '>' compares false with true
      // and sets swapped_, while '<' compares true with true and leaves it clear; on a big-endian
      // machine the results are reversed.
      swapped_ = (*f == '<') != kLittle;
      ++f;
    }
    // The letter must stand alone: "<h" passes once its mark is skipped, but "2h" or a record of
    // several fields does not, even where the letter itself fits.
    if (f[0] == kind.format && f[1] == '\0' && view_.itemsize == 2) return;
    const std::string given = ElementName(obj, view_);
    std::string text = std::string(kind.name) + " must be " + kind.dtype + ", not " + given;
    // An empty or compound format becomes '?', which falls through to the general astype hint. It
    // also keeps NUL away from the strchr below, which would find it at the end of its list.
    const char letter = f[0] != '\0' && f[1] == '\0' ? f[0] : '?';
    if (letter == 'e' || letter == 'f' || letter == 'd' || letter == 'g') {
      if (kind.format == 'h') {
        text += "; for floats in [-1, 1] use (x * 32767).round().astype(np.int16)";
      } else {
        text += "; words are the encoder's output, use vctool.encode";
      }
    } else if (letter == 'B' || letter == 'b' || letter == 'c') {
      text += "; for 16-bit little-endian " + std::string(kind.name) + " in bytes use np.frombuffer(data, dtype=\"" +
              kind.leBytes + "\")";
    } else if (view_.itemsize == 2 && (letter == 'h' || letter == 'H')) {
      text += std::string("; the same bits as ") + kind.dtype + " are " + kind.otherHint;
    } else if (kind.format == 'h' && std::strchr("bBhHiIlLqQnN", letter) != nullptr) {
      text += "; use np.clip(x, -32768, 32767).astype(np.int16)";
    } else {
      text += std::string("; use x.astype(") + kind.npDtype + ")";
    }
    throw py::type_error(text);
  }

  Py_buffer view_{};
  bool held_ = false;
  bool swapped_ = false;
  // Points at view_.buf or at copy_; with no elements to copy it may be null, so users must look
  // at size() first.
  const void* data_ = nullptr;
  size_t count_ = 0;
  // Holds uint16_t for both kinds, because reordering bytes does not depend on the sign. Stays
  // empty when the values are borrowed.
  std::vector<uint16_t> copy_;
};

// ---- The lock every object carries ---------------------------------------------

class ObjectLock {
 public:
  // Taken with the GIL held: at once when the object is free, else waiting
  // with the GIL released, so that the thread inside can finish.
  void Acquire(const char* type) {
    if (mutex_.try_lock()) {
      owner_.store(std::this_thread::get_id());
      return;
    }
    // Waiting here would never end, since the thread to wait for is this one. The comparison needs
    // no lock: another thread's id never equals this one, and Release clears the id before it lets
    // go, so a match means that this thread is still inside.
    if (owner_.load() == std::this_thread::get_id()) {
      throw py::value_error(std::string("the ") + type + " is already running on this thread "
                            "(a silence callback must not call its own Decoder)");
    }
    {
      py::gil_scoped_release unlocked;
      mutex_.lock();
    }
    owner_.store(std::this_thread::get_id());
  }
  // Clears the owner while the mutex is still held. After the unlock another thread could already
  // have stored its id, and a late clear would erase it.
  void Release() {
    owner_.store(std::thread::id());
    mutex_.unlock();
  }

 private:
  std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
};

class Locked {
 public:
  // When Acquire throws, the constructor has not finished and the destructor does not run, so a
  // lock that was not taken is not released either.
  Locked(ObjectLock& lock, const char* type) : lock_(lock) { lock_.Acquire(type); }
  ~Locked() { lock_.Release(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  ObjectLock& lock_;
};

// Cuts an array made for the largest possible output down to the n values written. Resizing may
// move the data, so a pointer taken from the array earlier must not be used afterwards; an array
// already of the right size is left alone.
template <typename Array>
void Shrink(Array& a, size_t n) {
  if (static_cast<size_t>(a.size()) != n) a.resize({static_cast<py::ssize_t>(n)});
}

// What each codec and converter object is made of: the library's handle,
// the lock every call takes, and the calls that only reset, close or look
// at the handle. Type is the class's name in the messages.
template <typename Handle, vctool_status (*ResetHandle)(Handle*), void (*DestroyHandle)(Handle*)>
class LibraryObject {
 public:
  explicit LibraryObject(const char* type) : type_(type) {}
  // Takes no lock: an object that is being destroyed has no call left inside it.
  ~LibraryObject() { DestroyHandle(handle_); }
  LibraryObject(const LibraryObject&) = delete;
  LibraryObject& operator=(const LibraryObject&) = delete;

  // Takes the lock before it looks at the handle, as the other calls do. In the opposite order a
  // Close on another thread could free the handle between the look and its use.
  void Reset() {
    Locked locked = Lock();
    Check(ResetHandle(Open()));
  }
  // Waits for a block in progress, then frees the handle and sets it to null under the same lock,
  // so that later calls are stopped by Open instead of using freed memory. It does not go through
  // Open itself, and so does not raise that error on a second close.
  void Close() {
    Locked locked = Lock();
    DestroyHandle(handle_);
    handle_ = nullptr;
  }
  bool Closed() {
    Locked locked = Lock();
    return handle_ == nullptr;
  }

 protected:
  // Returned by value although Locked cannot be copied: the guard is built directly in the
  // caller's variable. That variable has to be named, since a temporary would give up the lock at
  // the end of its statement.
  Locked Lock() { return Locked(lock_, type_); }
  // Call it only with the lock held, and do not keep the pointer beyond that, because Close may
  // free the handle as soon as the lock is released.
  Handle* Open() const {
    if (handle_ == nullptr) throw py::value_error(std::string("the ") + type_ + " is closed");
    return handle_;
  }

  // Null until the derived class's constructor creates it, and again after Close. There is no
  // separate flag for a closed object.
  Handle* handle_ = nullptr;

 private:
  const char* type_;
  ObjectLock lock_;
};

// One block through a library object's process call, into an array of the
// room the object asks for, with the GIL released. A call that may run
// Python (a silence callback) is given where it keeps what that raised:
// the GIL then stays, and the first exception is raised once the block is
// done.
template <typename Handle, typename In, typename Out>
py::array_t<Out> RunBlock(Handle* object, vctool_status (*room)(const Handle*, size_t, size_t*),
                          vctool_status (*process)(Handle*, const In*, size_t, size_t*, Out*, size_t, size_t*),
                          const In* in, size_t n, std::optional<py::error_already_set>* raised = nullptr) {
  // Everything that touches the numpy array, its creation, data pointer and size, happens here
  // while the GIL is held. The process call below is then given plain pointers and numbers and can
  // run without the GIL.
  py::array_t<Out> out(static_cast<py::ssize_t>(RoomFor(room, object, n)));
  Out* data = out.mutable_data();
  const size_t space = static_cast<size_t>(out.size());
  size_t used = 0;
  size_t written = 0;
  vctool_status status;
  if (raised == nullptr) {
    py::gil_scoped_release unlocked;
    status = process(object, in, n, &used, data, space, &written);
  } else {
    status = process(object, in, n, &used, data, space, &written);
    // The exception is moved out and the slot emptied before the throw, or the next block would
    // raise it again. It takes precedence over status, and the samples of this block are dropped
    // although the decoder has moved past them.
    if (*raised) {
      py::error_already_set e = std::move(**raised);
      raised->reset();
      throw e;
    }
  }
  Check(status);
  Shrink(out, written);
  return out;
}

void Expect(bool ok, const char* what) {
  if (!ok) throw py::value_error(std::string("not a pickled state of this vctool: ") + what);
}

// The codec state but its callbacks, as plain numbers.
py::tuple CodecStateTuple(const CodecState& s) {
  py::list v;
  for (int16_t c : s.PZTABLE) v.append(c);
  for (int16_t h : s.PZHIST) v.append(h);
  for (int x : {int(s.PZINDEX), int(s.STEPSIZE), int(s.STEPMAX), int(s.LASTOUT), int(s.LASTDQ), int(s.SLENABLE),
                int(s.SLPENDING), int(s.COMSAMPLE), int(s.COMPREV), int(s.COMPRED), int(s.COMCODE)}) {
    v.append(x);
  }
  return py::tuple(v);
}

// Reads wide and then tests, so that a value that does not fit is refused and not wrapped: 40000
// would otherwise become -25536.
int16_t Int16(const py::handle& h) {
  const long long v = h.cast<long long>();
  Expect(v >= INT16_MIN && v <= INT16_MAX, "a value out of 16 bits");
  return static_cast<int16_t>(v);
}

// Fills s as it goes, so a failed check leaves it half written. The callers pass the state of a
// new object or a local copy, which is discarded when this throws. bits must already have been
// through BitsOf.
void RestoreCodecState(CodecState& s, const py::tuple& t, int bits) {
  Expect(t.size() == 27, "the codec state has the wrong length");
  for (int i = 0; i < 8; ++i) s.PZTABLE[i] = Int16(t[i]);
  for (int i = 0; i < 8; ++i) s.PZHIST[i] = Int16(t[8 + i]);
  const int index = Int16(t[16]);
  // The history has eight places, so a position outside 0 to 7 would index beyond it.
  Expect(index >= 0 && index < 8, "ring position");
  s.PZINDEX = static_cast<uint16_t>(index);
  s.STEPSIZE = Int16(t[17]);
  s.STEPMAX = Int16(t[18]);
  // STEPMAX is not free: it must be the table's value for this bit width, so a state saved at one
  // width is not accepted as another's. The step itself has to lie between STEPMIN and that limit,
  // both included.
  Expect(s.STEPMAX == STEPMAXTAB[bits] && s.STEPSIZE >= STEPMIN && s.STEPSIZE <= s.STEPMAX, "step");
  s.LASTOUT = Int16(t[19]);
  s.LASTDQ = Int16(t[20]);
  const int enable = Int16(t[21]);
  const int pendingSilence = Int16(t[22]);
  Expect((enable == 0 || enable == 1) && (pendingSilence == 0 || pendingSilence == 1), "silence flags");
  s.SLENABLE = static_cast<uint8_t>(enable);
  s.SLPENDING = static_cast<uint8_t>(pendingSilence);
  s.COMSAMPLE = Int16(t[23]);
  s.COMPREV = Int16(t[24]);
  s.COMPRED = Int16(t[25]);
  const int code = Int16(t[26]);
  // A code has to fit in the stream's bits: with 3 bits it runs from 0 to 7.
  Expect(code >= 0 && code < (1 << bits), "code");
  s.COMCODE = static_cast<uint16_t>(code);
}

// ---- Encoder ------------------------------------------------------------------

class Encoder : public LibraryObject<vctool_encoder, vctool_encoder_reset, vctool_encoder_destroy> {
 public:
  // BitsOf runs in the initialiser list, so a bad width is refused before the library is asked for
  // a handle.
  explicit Encoder(const py::object& bits) : LibraryObject("Encoder"), bits_(BitsOf(bits)) {
    Check(vctool_encoder_create(bits_, &handle_));
  }

  // The Block is built before the lock is taken, so unsuitable input is refused without waiting
  // and a copy, where one is needed, is made outside the lock. Declared first, it also outlives
  // the lock and the whole run.
  Words Process(py::handle samples) {
    Block in(samples, kSamplesKind);
    Locked locked = Lock();
    return RunBlock(Open(), vctool_encoder_output_room, vctool_encoder_process, in.samples(), in.size());
  }
  size_t Pending() {
    Locked locked = Lock();
    return vctool_encoder_pending(Open());
  }
  int Bits() const { return bits_; }

  // Gives (format, bits, codec state, carry). The lock puts the snapshot between two blocks, never
  // inside one. Of the carry only the first pending entries are saved; a closed encoder has no
  // state and raises.
  py::tuple GetState() {
    Locked locked = Lock();
    const EncoderStream& e = Open()->stream;
    py::list carry;
    for (unsigned i = 0; i < e.pending; ++i) carry.append(e.carry[i]);
    return py::make_tuple(kStateFormat, bits_, CodecStateTuple(e.state), py::tuple(carry));
  }
  static std::unique_ptr<Encoder> FromState(const py::tuple& t) {
    // The length is tested first, so t[0] exists when it is read, and the format number is
    // compared before any other entry is interpreted. The new object is known to no other thread
    // yet, so its fields are written without the lock.
    Expect(t.size() == 4 && t[0].cast<int>() == kStateFormat, "Encoder");
    auto e = std::make_unique<Encoder>(py::reinterpret_borrow<py::object>(t[1]));
    EncoderStream& s = e->handle_->stream;
    RestoreCodecState(s.state, t[2].cast<py::tuple>(), e->bits_);
    const py::tuple carry = t[3].cast<py::tuple>();
    // A full frame would have been encoded at once, so fewer than frame samples can be waiting: at
    // 3 bits a frame is 16 samples and at most 15 wait. The test also bounds the writes into
    // carry.
    Expect(carry.size() < s.frame, "samples waiting for a frame");
    for (size_t i = 0; i < carry.size(); ++i) s.carry[i] = Int16(carry[i]);
    s.pending = static_cast<unsigned>(carry.size());
    return e;
  }

 private:
  int bits_;
};

// ---- Decoder ------------------------------------------------------------------

class Decoder : public LibraryObject<vctool_decoder, vctool_decoder_reset, vctool_decoder_destroy> {
 public:
  Decoder(const py::object& bits, py::object silence)
      : LibraryObject("Decoder"), bits_(BitsOf(bits)), silence_(std::move(silence)) {
    if (!silence_.is_none() && !PyCallable_Check(silence_.ptr())) {
      throw py::type_error("silence must be a callable taking the count of each silence record, or None, not " +
                           TypeName(silence_));
    }
    Check(vctool_decoder_create(bits_, &handle_));
    // The library keeps this as the callback's argument, so the Decoder must stay at one address.
    // The deleted copy operations of the base class also rule out a move.
    if (!silence_.is_none()) Check(vctool_decoder_recognise_silence(handle_, 1, &Decoder::OnSilence, this));
  }

  // With a callable, RunBlock gets the place where OnSilence leaves its exception, which also
  // tells it to keep the GIL. Without one it gets null and releases the GIL.
  Samples Process(py::handle words) {
    Block in(words, kWordsKind);
    Locked locked = Lock();
    // The silence callback calls into Python, so with it the GIL stays.
    return RunBlock(Open(), vctool_decoder_output_room, vctool_decoder_process, in.words(), in.size(),
                    silence_.is_none() ? nullptr : &callbackError_);
  }
  size_t Pending() {
    Locked locked = Lock();
    return vctool_decoder_pending(Open());
  }
  int Bits() const { return bits_; }
  py::object Silence() const { return silence_; }

  // Like the Encoder's tuple, with the callable as an extra entry at index 2. The library's
  // callback pointer is left out, as it means nothing in another process; the constructor installs
  // it anew from the callable.
  py::tuple GetState() {
    Locked locked = Lock();
    const DecoderStream& d = Open()->stream;
    py::list carry;
    for (unsigned i = 0; i < d.pending; ++i) carry.append(d.carry[i]);
    return py::make_tuple(kStateFormat, bits_, silence_, CodecStateTuple(d.state), py::tuple(carry));
  }
  static std::unique_ptr<Decoder> FromState(const py::tuple& t) {
    Expect(t.size() == 5 && t[0].cast<int>() == kStateFormat, "Decoder");
    auto d = std::make_unique<Decoder>(py::reinterpret_borrow<py::object>(t[1]),
                                       py::reinterpret_borrow<py::object>(t[2]));
    DecoderStream& s = d->handle_->stream;
    // Works on a copy of the new decoder's state, which keeps the callbacks the constructor
    // installed, since the tuple does not carry them. The original then remains available for the
    // comparison below.
    CodecState state = s.state;
    RestoreCodecState(state, t[3].cast<py::tuple>(), d->bits_);
    // The constructor has set this flag from the silence argument. A tuple whose flag disagrees,
    // such as recognition turned on with None as the callable, is refused.
    Expect(state.SLENABLE == s.state.SLENABLE, "silence recognition");
    s.state = state;
    const py::tuple carry = t[4].cast<py::tuple>();
    // Three words make a group and are decoded as soon as they are there, so at most two can wait.
    Expect(carry.size() <= 2, "words waiting for a group");
    for (size_t i = 0; i < carry.size(); ++i) {
      // Words are unsigned, so Int16 will not do here: 40000 is a valid word but would fail its
      // test.
      const long long w = carry[i].cast<long long>();
      Expect(w >= 0 && w <= UINT16_MAX, "a word out of 16 bits");
      s.carry[i] = static_cast<uint16_t>(w);
    }
    s.pending = static_cast<unsigned>(carry.size());
    return d;
  }

 private:
  // Called by the library in the middle of a block, with the GIL held. A Python exception must not
  // unwind through the library, so it is stored for RunBlock to raise afterwards. Once one is
  // stored, the remaining silence records of the block no longer reach the callable.
  static void OnSilence(void* self, uint16_t count) {
    auto* d = static_cast<Decoder*>(self);
    if (d->callbackError_) return;
    try {
      d->silence_(count);
    } catch (py::error_already_set& e) {
      d->callbackError_.emplace(std::move(e));
    }
  }

  int bits_;
  py::object silence_;
  std::optional<py::error_already_set> callbackError_;
};

// ---- Converter ----------------------------------------------------------------

// The conversions by the names Python uses for them.
struct ConversionName {
  const char* name;
  vctool_conversion conversion;
  // The output rate is the input rate times u / d: 7200 * 49 / 32 is 11025, and 22050 * 1 / 2 is
  // 11025 too.
  int u, d;  // outputs per inputs of a polyphase routine; u 1 for the symmetric ones
  bool symmetric;
};
// The only list of conversions: name lookup, error texts and the module's CONVERSIONS all walk it,
// in this order. It lives as long as the program, so a Converter can hold a reference to its row.
constexpr ConversionName kConversionNames[] = {
    {"7200>14400", VCTOOL_7200_TO_14400, 2, 1, false},   {"7200>21600", VCTOOL_7200_TO_21600, 3, 1, false},
    {"7200>11025", VCTOOL_7200_TO_11025, 49, 32, false}, {"7200>22050", VCTOOL_7200_TO_22050, 49, 16, false},
    {"11025>7200", VCTOOL_11025_TO_7200, 32, 49, false}, {"22050>7200", VCTOOL_22050_TO_7200, 16, 49, false},
    {"22050>11025", VCTOOL_22050_TO_11025, 1, 2, true},  {"44100>11025", VCTOOL_44100_TO_11025, 1, 4, true},
};

std::string ConversionList() {
  std::string s;
  for (const ConversionName& c : kConversionNames) s += (s.empty() ? "" : ", ") + std::string("'") + c.name + "'";
  return s;
}

// Returns a reference to the table row, not a copy. Names are compared exactly, so a spelling with
// spaces or in the reverse direction, such as '14400>7200', is unknown and gets the full list in
// its message.
const ConversionName& ConversionNamed(const py::object& name) {
  if (!py::isinstance<py::str>(name)) {
    throw py::type_error("conversion must be a str such as '7200>22050', not " + TypeName(name));
  }
  const std::string text = name.cast<std::string>();
  for (const ConversionName& c : kConversionNames) {
    if (text == c.name) return c;
  }
  throw py::value_error("unknown conversion '" + text + "'; it must be one of " + ConversionList() +
                        " (vctool.CONVERSIONS)");
}

vctool_filters FiltersNamed(const py::object& name) {
  if (!py::isinstance<py::str>(name)) throw py::type_error("filters must be 'long' or 'short', not " + TypeName(name));
  const std::string text = name.cast<std::string>();
  if (text == "long") return VCTOOL_FILTERS_LONG;
  if (text == "short") return VCTOOL_FILTERS_SHORT;
  throw py::value_error("filters must be 'long' or 'short', not '" + text + "'");
}

class Converter : public LibraryObject<vctool_converter, vctool_converter_reset, vctool_converter_destroy> {
 public:
  Converter(const py::object& conversion, const py::object& filters)
      : LibraryObject("Converter"), conversion_(ConversionNamed(conversion)), filters_(FiltersNamed(filters)) {
    Check(vctool_converter_create(conversion_.conversion, filters_, &handle_));
  }

  Samples Process(py::handle samples) {
    Block in(samples, kSamplesKind);
    Locked locked = Lock();
    return RunBlock(Open(), vctool_converter_output_room, vctool_converter_process, in.samples(), in.size());
  }
  // The tail has a fixed upper bound, so the array is made for that and cut to what was written,
  // with no question about room. The GIL stays held for this short piece of work.
  Samples Flush() {
    Locked locked = Lock();
    vctool_converter* c = Open();
    Samples out(VCTOOL_CONVERTER_TAIL_MAX);
    size_t written = 0;
    Check(vctool_converter_flush(c, out.mutable_data(), static_cast<size_t>(out.size()), &written));
    Shrink(out, written);
    return out;
  }
  long Delay() {
    Locked locked = Lock();
    return vctool_converter_delay(Open());
  }
  // The conversion and the filters are set by the constructor and do not change, so these two
  // calls need no lock and also answer for a closed Converter.
  std::string Conversion() const { return conversion_.name; }
  std::string Filters() const { return filters_ == VCTOOL_FILTERS_LONG ? "long" : "short"; }

  // Gives (format, conversion, filters, delay line, ring position, phase). The conversion is saved
  // by its name, so the tuple does not depend on the numbers of the library's enumeration.
  py::tuple GetState() {
    Locked locked = Lock();
    const ConverterState& s = Open()->stream.state;
    py::list line;
    for (int16_t v : s.INTERPLINE) line.append(v);
    return py::make_tuple(kStateFormat, Conversion(), Filters(), py::tuple(line), int(s.INTERPPOS),
                          int(s.INTERPPHASE));
  }
  static std::unique_ptr<Converter> FromState(const py::tuple& t) {
    Expect(t.size() == 6 && t[0].cast<int>() == kStateFormat, "Converter");
    auto c = std::make_unique<Converter>(py::reinterpret_borrow<py::object>(t[1]),
                                         py::reinterpret_borrow<py::object>(t[2]));
    ConverterState& s = c->handle_->stream.state;
    const py::tuple line = t[3].cast<py::tuple>();
    Expect(line.size() == std::size(s.INTERPLINE), "delay line");
    const long long pos = t[4].cast<long long>();
    // The position is used as an index into the delay ring, whose length depends on the conversion
    // and the filters and may differ from that of INTERPLINE. RingSize finds it by experiment.
    Expect(pos >= 0 && pos < c->RingSize(), "ring position");
    const int16_t phase = Int16(t[5]);
    const ConversionName& k = c->conversion_;
    // A polyphase routine keeps its phase between -(d - 1) and 0: for 7200>11025, where d is 32,
    // that is -31 to 0, and for 7200>14400 only 0. The symmetric routines are exempt from this
    // test.
    Expect(k.symmetric || (phase > -k.d && phase <= 0), "phase");
    for (size_t i = 0; i < line.size(); ++i) s.INTERPLINE[i] = Int16(line[i]);
    s.INTERPPOS = static_cast<uint16_t>(pos);
    s.INTERPPHASE = phase;
    return c;
  }

 private:
  // The length of the routine's delay ring: one sample into a fresh
  // converter steps the ring position back from 0 to its last place.
  long long RingSize() const {
    vctool_converter* probe = nullptr;
    Check(vctool_converter_create(conversion_.conversion, filters_, &probe));
    const int16_t zero = 0;
    // The steepest ratio in the table is 49 outputs to 16 inputs, little more than three for one
    // sample, so 8 places are enough.
    int16_t out[8];
    size_t used = 0;
    size_t written = 0;
    const vctool_status status = vctool_converter_process(probe, &zero, 1, &used, out, std::size(out), &written);
    const long long ring = probe->stream.state.INTERPPOS + 1;
    // The probe is destroyed before the status is checked, because Check may throw and the handle
    // has no owner that would free it.
    vctool_converter_destroy(probe);
    Check(status);
    return ring;
  }

  const ConversionName& conversion_;
  vctool_filters filters_;
};

// ---- REZ RIFF headers ------------------------------------------------------------

// The header the program writes in front of word_count words.
py::bytes RezHeader(const py::object& bits, size_t wordCount, uint32_t rate) {
  uint8_t header[VCTOOL_REZ_HEADER_SIZE];
  // BitsOf gives the same messages as the constructors do; what the library itself refuses comes
  // back through Check as an exception, so no partly written header is returned.
  Check(vctool_rez_header_write(header, BitsOf(bits), wordCount, rate));
  return py::bytes(reinterpret_cast<const char*>(header), sizeof header);
}

// (bits, rate, data offset, word count) of a whole REZ RIFF file, or None
// when the program would not decompress it as one.
py::object RezParse(const py::bytes& file) {
  char* data = nullptr;
  Py_ssize_t length = 0;
  // Asking for the length allows NUL bytes inside the data, which a binary file will hold. The
  // pointer leads into the bytes object, so it is good only while file is held.
  if (PyBytes_AsStringAndSize(file.ptr(), &data, &length) != 0) throw py::error_already_set();
  vctool_rez_info info{};
  const vctool_status status =
      vctool_rez_header_parse(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(length), &info);
  // These two statuses mean that the data is not such a file, which is an answer and not an error.
  // They have to be picked out before Check, which would raise them as ValueError.
  if (status == VCTOOL_ERROR_FORMAT || status == VCTOOL_ERROR_BITS) return py::none();
  Check(status);
  return py::make_tuple(info.bits_per_sample, info.rate, info.data_offset, info.word_count);
}

// ---- Recordings ---------------------------------------------------------------
#ifndef VCTOOL_PYTHON_WITHOUT_RECORDINGS

// A path as Python shows file names: bytes that are not UTF-8 become
// surrogates.
py::str PathText(const std::string& path) {
  // The decoder returns a new reference, or null with the Python error set; reinterpret_steal
  // takes that reference over without counting it again. Text below does the same.
  PyObject* text = PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()));
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

// The library's words as a Python string, whatever their bytes.
py::str Text(const std::string& text) {
  // With "replace", bytes that are not UTF-8 become replacement characters, so building an error
  // message does not itself fail on them.
  PyObject* t = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
  if (t == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(t);
}

// ValueError("path: why").
[[noreturn]] void RaiseUnreadable(const std::string& path, const std::string& why) {
  // Built from Python strings, because the surrogates PathText may produce have no valid UTF-8
  // form and could not pass through the C++ string that py::value_error takes. error_already_set
  // then picks up the error just set.
  PyErr_SetObject(PyExc_ValueError, py::str("{}: {}").format(PathText(path), Text(why)).ptr());
  throw py::error_already_set();
}

// The path comes as the file system's bytes.
std::unique_ptr<RecordingSource> OpenRecording(const std::string& path) {
  // A C string ends at its first NUL, so such a path would name a different, shorter one when
  // opened.
  if (path.find('\0') != std::string::npos) throw py::value_error("the path holds a NUL character");
  RecordingError error;
  std::unique_ptr<RecordingSource> source;
  {
    // Opening may wait on the disk or a pipe, so other Python threads run meanwhile. Only C++
    // objects are used in this scope; the exceptions are made after it, with the GIL held again.
    py::gil_scoped_release unlocked;
    source = RecordingSource::Open(path, &error);
  }
  if (source) return source;
  if (error.systemError != 0) {
    // The call below reads errno and chooses the matching subclass of OSError: ENOENT gives
    // FileNotFoundError, for example. A system error is tested first, before missing libraries and
    // unreadable content.
    errno = error.systemError;
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, PathText(path).ptr());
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
  // A recording that does not state its length gives None. Both arms are cast to py::object
  // because the conditional needs one common type.
  facts["frames"] = f.frames ? py::object(py::int_(*f.frames)) : py::object(py::none());
  facts["duration_ms"] = source.DurationMs();
  facts["resampled"] = source.Resampled();
  facts["clipped"] = source.ClippedSamples();
  return facts;
}

// The whole recording at 7200 Hz, and what the file says about itself.
py::tuple ReadRecording(const py::bytes& encodedPath) {
  const std::string path = encodedPath;
  std::unique_ptr<RecordingSource> source = OpenRecording(path);
  // Samples are gathered in a vector because the number is not known beforehand, and because a
  // vector can grow without the GIL, which a numpy array cannot. They are copied once into the
  // array at the end.
  std::vector<int16_t> samples;
  {
    py::gil_scoped_release unlocked;
    int16_t block[4096];
    // Read gives 0 both at the end and on a failure, so the loop cannot tell them apart; ReadError
    // decides after it. On a failure the samples gathered so far are dropped.
    for (size_t n; (n = source->Read(block, std::size(block))) > 0;) samples.insert(samples.end(), block, block + n);
  }
  if (!source->ReadError().empty()) RaiseUnreadable(path, source->ReadError());
  Samples out(static_cast<py::ssize_t>(samples.size()));
  std::copy(samples.begin(), samples.end(), out.mutable_data());
  // The facts are taken only after the loop, since the duration and the clipped count cover what
  // has been read so far.
  return py::make_tuple(out, FactsOf(*source));
}

// A recording read block by block, so that memory stays the same however
// long it is.
class Recording {
 public:
  // Relies on path_ being declared before source_: members are initialised in that order, and
  // OpenRecording reads path_.
  explicit Recording(const py::bytes& encodedPath) : path_(encodedPath), source_(OpenRecording(path_)) {}

  // Allocates the full max first and cuts it afterwards, so a very large max costs memory even for
  // a short file. The samples are written straight into the array while the GIL is released.
  Samples Read(size_t max) {
    Locked locked(lock_, "Recording");
    RecordingSource* source = Open();
    Samples out(static_cast<py::ssize_t>(max));
    int16_t* data = out.mutable_data();
    size_t n = 0;
    {
      py::gil_scoped_release unlocked;
      n = source->Read(data, max);
    }
    // Raises only when the call got nothing: a block that still received samples before a failure
    // is returned as it is, so they are not lost.
    if (n == 0 && !source->ReadError().empty()) RaiseUnreadable(path_, source->ReadError());
    Shrink(out, n);
    return out;
  }
  py::dict Facts() {
    Locked locked(lock_, "Recording");
    return FactsOf(*Open());
  }
  void Close() {
    Locked locked(lock_, "Recording");
    source_.reset();
  }
  // Takes no lock, unlike the codec objects, and so does not wait for a Read in progress. Read
  // leaves source_ itself alone and Close changes it with the GIL held, as it is here.
  bool Closed() const { return source_ == nullptr; }

 private:
  RecordingSource* Open() const {
    if (source_ == nullptr) throw py::value_error("the Recording is closed");
    return source_.get();
  }

  std::string path_;
  std::unique_ptr<RecordingSource> source_;
  ObjectLock lock_;
};
#endif

// Serves __enter__: returns its own argument, and with the reference policy Python gets the
// existing object back instead of a copy.
template <typename T>
T& Self(T& t) {
  return t;
}

// What every class of the module binds alike: close and closed, and the
// context manager whose exit closes the object.
template <typename T>
void BindClosing(py::class_<T>& cls, const char* closeDoc) {
  // The exit function returns None, so an exception raised inside the with block carries on after
  // the object is closed.
  cls.def("close", &T::Close, closeDoc)
      .def_property_readonly("closed", &T::Closed, "bool: whether close has been called.")
      .def("__enter__", &Self<T>, py::return_value_policy::reference)
      .def("__exit__", [](T& t, const py::args&) { t.Close(); });
}

// The same for a codec or converter object, which pickles with its whole
// state too.
template <typename T>
void BindStream(py::class_<T>& cls, const char* closeDoc) {
  BindClosing(cls, closeDoc);
  // GetState is wrapped in a lambda taking T&, not const T&, because it has to take the lock.
  // FromState returns a unique_ptr, whose object passes to the new Python object.
  cls.def(py::pickle([](T& t) { return t.GetState(); }, &T::FromState));
}

}  // namespace

PYBIND11_MODULE(_vctool, m) {
  // The signatures are written into the docstrings, in Python's terms (the
  // stubs, _vctool.pyi, give the types).
  py::options options;
  options.disable_function_signatures();
  m.doc() = "The extension under the vctool package; use the package.";
  m.attr("__version__") = VCTOOL_VERSION_STRING;
  py::list names;
  for (const ConversionName& c : kConversionNames) names.append(c.name);
  m.attr("CONVERSIONS") = py::tuple(names);
  m.attr("codec_version") = py::dict(py::arg("long") = vctool_codec_version(VCTOOL_FILTERS_LONG),
                                     py::arg("short") = vctool_codec_version(VCTOOL_FILTERS_SHORT));

  py::class_<Encoder> encoder(m, "Encoder", R"doc(Encoder(bits)

Samples to compressed words, block by block.

Every frame of 24, 16 or 12 samples (2, 3 or 4 bits) becomes one code group
of three words; samples short of a frame wait for the next call. The
samples of a trailing partial frame are never encoded, as the program never
encodes them.

Parameters
----------
bits : int
    Bits per sample of the stream: 2, 3 or 4.

Raises
------
TypeError
    When bits is not an int.
ValueError
    When bits is not 2, 3 or 4.

Notes
-----
One Encoder may be shared by threads: it locks itself, so concurrent calls
run one after another. It pickles with its whole state, so a stream can be
checkpointed and resumed elsewhere with the same output. As a context
manager it is closed on exit.)doc");
  encoder.def(py::init<const py::object&>(), py::arg("bits"))
      .def("process", &Encoder::Process, py::arg("samples"), R"doc(process(samples)

Encodes every frame the samples complete.

Parameters
----------
samples : numpy.ndarray
    1-D int16 samples at 7200 Hz, in any stride (or any buffer of 16-bit
    signed values).

Returns
-------
numpy.ndarray
    The uint16 words of the completed code groups.

Raises
------
TypeError
    When the samples are not int16 (floats, wider integers, bytes).
ValueError
    When the samples are not 1-D, or the Encoder is closed.)doc")
      .def("reset", &Encoder::Reset, "reset()\n\nStarts a new stream: adaptation, predictor and waiting samples are cleared.")
      .def_property_readonly("pending", &Encoder::Pending, "int: samples waiting for a frame to fill.")
      .def_property_readonly("bits", &Encoder::Bits, "int: bits per sample of the stream.")
      .def("__repr__",
           [](Encoder& e) {
             // Asks Closed first, because Pending raises on a closed object and repr should still
             // give a text.
             return e.Closed() ? std::string("<vctool.Encoder closed>")
                               : "<vctool.Encoder bits=" + std::to_string(e.Bits()) +
                                     " pending=" + std::to_string(e.Pending()) + ">";
           });
  BindStream(encoder, "close()\n\nFrees the encoder; any later call but close raises ValueError.");

  py::class_<Decoder> decoder(m, "Decoder", R"doc(Decoder(bits, silence=None)

Compressed words to samples, block by block.

A code group of three words becomes 24, 16 or 12 samples (2, 3 or 4 bits);
words short of a group wait for the next call, and the last one or two
words of a stream are never decoded, as by the program.

Parameters
----------
bits : int
    Bits per sample of the stream: 2, 3 or 4.
silence : callable, optional
    When given, silence records (a marker word and a count word) are
    recognised, and silence is called with each count; producing the
    silence is its business. Without it, records are decoded as codes.
    With it, the decoder holds the GIL while it runs.

Raises
------
TypeError
    When bits is not an int or silence is not callable.
ValueError
    When bits is not 2, 3 or 4.

Notes
-----
One Decoder may be shared by threads: it locks itself. It pickles with its
whole state (and its silence callable, which must pickle too). As a context
manager it is closed on exit.)doc");
  decoder.def(py::init<const py::object&, py::object>(), py::arg("bits"), py::arg("silence") = py::none())
      .def("process", &Decoder::Process, py::arg("words"), R"doc(process(words)

Decodes every code group the words complete.

Parameters
----------
words : numpy.ndarray
    1-D uint16 words, in any stride (or any buffer of 16-bit unsigned
    values).

Returns
-------
numpy.ndarray
    int16 samples at 7200 Hz.

Raises
------
TypeError
    When the words are not uint16.
ValueError
    When the words are not 1-D, or the Decoder is closed.
Exception
    What the silence callable raised, once the block is decoded.)doc")
      .def("reset", &Decoder::Reset, "reset()\n\nStarts a new stream; the silence setting stays.")
      .def_property_readonly("pending", &Decoder::Pending, "int: words waiting for a group to fill (0, 1 or 2).")
      .def_property_readonly("bits", &Decoder::Bits, "int: bits per sample of the stream.")
      .def_property_readonly("silence", &Decoder::Silence, "callable or None: the silence callback.")
      .def("__repr__",
           [](Decoder& d) {
             return d.Closed() ? std::string("<vctool.Decoder closed>")
                               : "<vctool.Decoder bits=" + std::to_string(d.Bits()) +
                                     " pending=" + std::to_string(d.Pending()) +
                                     (d.Silence().is_none() ? "" : " silence") + ">";
           });
  BindStream(decoder, "close()\n\nFrees the decoder; any later call but close raises ValueError.");

  py::class_<Converter> converter(m, "Converter", R"doc(Converter(conversion, filters="long")

One interpolator or decimator, block by block.

Parameters
----------
conversion : str
    One of CONVERSIONS, named by its rates: '7200>14400', '7200>21600',
    '7200>11025', '7200>22050', '11025>7200', '22050>7200', '22050>11025',
    '44100>11025'.
filters : str, optional
    'long' (32 taps, as vctool) or 'short' (16 taps, as vctool-short).

Raises
------
TypeError
    When conversion or filters is not a str.
ValueError
    When either is not one of the names.

Notes
-----
The last samples of a stream stay in the filter until flush writes them.
The output lags the input by delay samples. One Converter may be shared by
threads: it locks itself. It pickles with its filter history and phase. As
a context manager it is closed on exit.)doc");
  converter.def(py::init<const py::object&, const py::object&>(), py::arg("conversion"),
           py::arg("filters") = "long")
      .def("process", &Converter::Process, py::arg("samples"), R"doc(process(samples)

Converts the samples; the filter keeps its history.

Parameters
----------
samples : numpy.ndarray
    1-D int16 samples at the conversion's input rate, in any stride.

Returns
-------
numpy.ndarray
    int16 samples at the output rate.

Raises
------
TypeError
    When the samples are not int16.
ValueError
    When the samples are not 1-D, or the Converter is closed.)doc")
      .def("flush", &Converter::Flush, R"doc(flush()

Ends the stream: the tail, the outputs the filter history still holds.

They are what feeding zeros until the filter holds only zeros would give,
and the converter is left as those zeros leave it; a new stream starts
with reset.

Returns
-------
numpy.ndarray
    int16 samples at the output rate, at most 98 of them.

Raises
------
ValueError
    When the Converter is closed.)doc")
      .def_property_readonly("delay", &Converter::Delay, R"doc(int: the group delay in output samples.

An impulse at input k comes out with its peak at output
round(k * up / down) + delay, up / down being the conversion's ratio (where
the filter's centre falls between two outputs, the peak may be on the one
next to it). Dropping delay samples from the start of a flushed stream
lines it up with its input.

Raises
------
ValueError
    When the Converter is closed.)doc")
      .def("reset", &Converter::Reset, "reset()\n\nClears the filter history and the phase: a new stream starts.")
      .def_property_readonly("conversion", &Converter::Conversion, "str: the conversion, as in CONVERSIONS.")
      .def_property_readonly("filters", &Converter::Filters, "str: 'long' or 'short'.")
      .def("__repr__",
           [](Converter& c) {
             return c.Closed() ? std::string("<vctool.Converter closed>")
                               : "<vctool.Converter '" + c.Conversion() + "' filters='" + c.Filters() + "'>";
           });
  BindStream(converter, "close()\n\nFrees the converter; any later call but close raises ValueError.");

  // The Encoder lives for this one call, and samples short of a frame go with it: 50 samples at 3
  // bits give three frames of 16, so 9 words, and the last 2 are dropped. bits is checked before
  // the samples.
  m.def(
      "encode", [](py::handle samples, const py::object& bits) { return Encoder(bits).Process(samples); },
      py::arg("samples"), py::arg("bits"));
  // Without a callable, silence records are decoded as ordinary codes and the GIL is released
  // during the run. One or two words left over at the end give no samples.
  m.def(
      "decode", [](py::handle words, const py::object& bits) { return Decoder(bits, py::none()).Process(words); },
      py::arg("words"), py::arg("bits"));
  // Only processes and does not flush, so the result lacks the tail that the filter still holds. A
  // caller who wants it needs a Converter and its flush.
  m.def(
      "resample",
      [](py::handle samples, const py::object& conversion, const py::object& filters) {
        return Converter(conversion, filters).Process(samples);
      },
      py::arg("samples"), py::arg("conversion"), py::arg("filters"));
#ifndef VCTOOL_PYTHON_WITHOUT_RECORDINGS
  m.def("read_recording", &ReadRecording, py::arg("path"));
  py::class_<Recording> recording(m, "Recording");
  recording.def(py::init<const py::bytes&>(), py::arg("path"))
      .def("read", &Recording::Read, py::arg("max") = 65536,
           "Up to max samples at 7200 Hz; none at the end. ValueError when reading fails part-way.")
      .def_property_readonly("facts", &Recording::Facts,
                             "dict: what read_recording gives; duration_ms and clipped count what has been read.");
  BindClosing(recording, "Closes the file; any later call but close raises ValueError.");
#endif
  // For the package's own modules: the checks every call makes.
  m.def("_checked_words", [](py::handle words) {
    // Copies even when the Block could borrow, so the result is contiguous, in native order and
    // independent of later changes to the caller's array.
    Block in(words, kWordsKind);
    Words out(static_cast<py::ssize_t>(in.size()));
    // Skipped when empty, since the source pointer may then be null, which memcpy does not allow
    // even for zero bytes.
    if (in.size() > 0) std::memcpy(out.mutable_data(), in.words(), in.size() * sizeof(uint16_t));
    return out;
  });
  // The number is discarded: the call either returns None or raises what the constructors would
  // raise for the same bits.
  m.def("_check_bits", [](const py::object& bits) { BitsOf(bits); });
  m.attr("_REZ_HEADER_SIZE") = VCTOOL_REZ_HEADER_SIZE;
  m.def("_rez_header", &RezHeader, py::arg("bits"), py::arg("word_count"), py::arg("rate"));
  m.def("_rez_parse", &RezParse, py::arg("file"));
}
