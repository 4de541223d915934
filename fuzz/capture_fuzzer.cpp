// Captures of any content, imported, redacted and replayed: none may
// crash or hang, what an import builds must always read back as a machine
// description, and a replay never writes beyond the buffers a call gives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "vormex/machine_json.h"
#include "vormex/machine_writer.h"
#include "vormex/replay/replay.h"
#include "vormex/replaying.h"

namespace {

// The largest buffer a replayed call is given: a size argument beyond it
// is cut to it (the call then differs from the captured one).
constexpr std::uint64_t kMaxBuffer = 1u << 16;

// Makes each call of the replay's process as its line says (the integer
// arguments it names, buffers of exactly the size the call says, holding
// the captured input where it fits), so that the replay matches and copies
// answers as often as the capture allows; ASan sees any write past them.
void replay(const std::string& text) {
  using namespace vx::forward;
  Replay r;
  std::istringstream in(text);
  std::string error;
  if (!r.load(in, 1, error)) return;
  std::string mismatch;
  for (std::size_t i = 0; i < r.calls() + 1; ++i) {
    const vx::replay::CapturedCall* c = r.captured(i);
    if (c == nullptr) {
      if (r.answer(vx::Fn::i2_finalize, nullptr, 0, mismatch) != vx::status::kReplay) std::abort();
      continue;
    }
    const Signature& sig = signature(c->fn);
    std::vector<Arg> args(sig.count + 1, Arg{0, nullptr});
    for (std::size_t k = 0; k < sig.count; ++k)
      if (sig.params[k].kind == Kind::kScalar) args[k].value = c->arg(sig.params[k].name);
    std::vector<std::vector<std::uint8_t>> buffers(sig.count);
    for (std::size_t k = 0; k < sig.count; ++k) {
      const Param& p = sig.params[k];
      if (p.kind == Kind::kScalar) continue;
      const std::vector<std::uint8_t>* captured = c->input(p.name);
      if (captured == nullptr && c->output(p.name) == nullptr) continue;  // a null pointer
      std::size_t size = p.size;
      if (p.sizeArg >= 0) {
        std::uint64_t& n = args[static_cast<std::size_t>(p.sizeArg)].value;
        if (n > kMaxBuffer) n = kMaxBuffer;
        size = p.kind == Kind::kEntries ? static_cast<std::size_t>(n < 16 ? n : 16) * p.size
                                        : static_cast<std::size_t>(n);
      }
      if (p.kind == Kind::kText) size = captured != nullptr ? captured->size() + 1 : 1;
      buffers[k].assign(size, 0);
      if (captured != nullptr)
        for (std::size_t b = 0; b < captured->size() && b < size && (p.kind != Kind::kText || b + 1 < size); ++b)
          buffers[k][b] = (*captured)[b];
      args[k].pointer = buffers[k].data();
    }
    i2_status s = r.answer(c->fn, args.data(), sig.count, mismatch);
    if (s == vx::status::kReplay && mismatch.empty()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::istringstream in(text);
    vx::replay::Import found = vx::replay::importCapture(in);
    nlohmann::json doc = vx::writeMachine(found.machine, found.failures);
    std::vector<vx::FailRule> failures;
    std::string error;
    nlohmann::json again;
    if (!vx::parseJson(doc.dump(), again, error) || !vx::parseMachine(again, failures, error)) {
      std::fprintf(stderr, "capture_fuzzer: the imported machine does not read back: %s\n", error.c_str());
      std::abort();
    }
  }
  {
    std::istringstream in(text);
    std::ostringstream out;
    std::vector<std::string> notes;
    vx::replay::redactCapture(in, out, notes);
  }
  replay(text);
  return 0;
}
