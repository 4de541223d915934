// The library session: opening, closing and enumerating the controllers.
#include "raidlib/records.h"
#include "vormex/forward.h"
#include "vormex/library.h"

using namespace raidlib;
using namespace vx;

extern "C" i2_status VORMEX_CALL i2_initialize(void* initBlock) {
  VX_FORWARD(i2_initialize, initBlock);
  Buffer block{initBlock, init_block::kSize, false};
  return serve(Fn::i2_initialize, -1, -1, {}, {block}, [&](Machine&) {
    ByteView b(initBlock, init_block::kSize);
    if (getField<init_block::Magic>(b) != init_block::kMagicValue ||
        getField<init_block::Version>(b) != init_block::kVersionValue)
      return status::kBadInitBlock;
    Library& lib = Library::instance();
    // The machine is loaded once per process and outlives the session, as
    // the controllers' state outlives a management application.
    if (!lib.loaded) {
      i2_status s = lib.load();
      if (s != status::kOk) return s;
    }
    // A machine description may name this very function to fail; its
    // rules are only known once the description is read.
    for (const FailRule& r : lib.machineFailures)
      if (r.fn == Fn::i2_initialize) return r.status;
    lib.open = true;
    return status::kOk;
  });
}

extern "C" i2_status VORMEX_CALL i2_finalize(void) {
  if (const forward::Forwarding& to = forward::forwarding(); to.active)
    return forward::pass(to, Fn::i2_finalize, &::i2_finalize);
  return serve(Fn::i2_finalize, -1, -1, {}, {}, [](Machine&) {
    Library::instance().open = false;
    return status::kOk;
  });
}

extern "C" i2_status VORMEX_CALL i2_discover(uint32_t mode) {
  VX_FORWARD(i2_discover, mode);
  return serve(Fn::i2_discover, -1, -1, {mode}, {}, [&](Machine&) {
    return mode == 1 ? status::kOk : status::kBadArgument;
  });
}

extern "C" i2_status VORMEX_CALL i2_getNumberOfHBA(uint32_t* count) {
  VX_FORWARD(i2_getNumberOfHBA, count);
  return serve(Fn::i2_getNumberOfHBA, -1, -1, {}, {{count, sizeof *count, true}}, [&](Machine& m) {
    *count = static_cast<uint32_t>(m.controllers.size());
    return status::kOk;
  });
}
