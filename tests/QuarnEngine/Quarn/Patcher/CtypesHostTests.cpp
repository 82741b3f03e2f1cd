// A Python ctypes host loads the shared library by name and checks the host record layout,
// the callback slots, the shims and the getters.
#include "base/AddressSanitizer.h"
#include "tests/QuarnEngine/Quarn/Patcher/PatcherTestUtil.h"

namespace ctypes_host_tests
{
using namespace patcher_test_util;

const char* kScript = R"PY(
import ctypes, os, sys
lib = ctypes.CDLL(sys.argv[1])
root = sys.argv[2]

class Version(ctypes.Structure):
    _fields_ = [("major", ctypes.c_int32), ("minor", ctypes.c_int32), ("build", ctypes.c_int32)]

class HostConfig(ctypes.Structure):
    _pack_ = 4
    _fields_ = [("minVersion", ctypes.c_int32 * 3), ("baseVersion", ctypes.c_int32 * 3),
                ("reset", ctypes.c_uint8), ("texts", ctypes.c_void_p * 11), ("preview", ctypes.c_uint8)]

assert HostConfig.texts.offset == 28, HostConfig.texts.offset
assert HostConfig.preview.offset == 116, HostConfig.preview.offset

for name in ["patcher_GetCurrentVersion", "patcher_ReadLocalVersion", "patcher_GetNewVersion"]:
    getattr(lib, name).restype = Version
lib.patcher_GetDownloadSize.restype = ctypes.c_int64
lib.patcher_GetServerPreviewText.restype = ctypes.c_void_p
lib.patcher_GetLocalPreviewText.restype = ctypes.c_void_p

v = lib.patcher_GetNewVersion()
assert (v.major, v.minor, v.build) == (-1, 0, 0)
assert lib.patcher_GetDownloadSize() == -1
def read_u16(addr):
    units = []
    while True:
        u = ctypes.c_uint16.from_address(addr + 2 * len(units)).value
        if u == 0:
            return "".join(chr(x) for x in units)
        units.append(u)

assert read_u16(lib.patcher_GetServerPreviewText()) == ""

def u16(text):
    data = (text + "\0").encode("utf-16-le")
    return ctypes.create_string_buffer(data, len(data))

keep = []
cfg = HostConfig()
cfg.minVersion[:] = [1, 0, 0]
cfg.baseVersion[:] = [1, 0, 0]
texts = {0: root + "/shipped", 1: root + "/res", 2: root + "/preview", 3: root + "/loose", 6: "demo"}
for k, t in texts.items():
    b = u16(t)
    keep.append(b)
    cfg.texts[k] = ctypes.cast(b, ctypes.c_void_p)

STATUS = ctypes.CFUNCTYPE(None, ctypes.c_char_p)
FREE = ctypes.CFUNCTYPE(ctypes.c_bool, ctypes.c_char_p, ctypes.c_uint64)
CONFIRM = ctypes.CFUNCTYPE(ctypes.c_bool)
statuses = []
asked = []
cb_status = STATUS(lambda t: statuses.append(t))
cb_free = FREE(lambda p, n: (asked.append(n), True)[1])
cb_confirm = CONFIRM(lambda: True)
lib.patcher_SetHostCallback2(cb_status)
lib.patcher_SetHostCallback7(cb_free)
lib.patcher_SetHostCallback11(cb_confirm)
lib.patcher_Init(ctypes.byref(cfg))
r = lib.patcher_InitUpdate()
assert r == 0, r
assert 31457280 in asked
v = lib.patcher_ReadLocalVersion()
assert (v.major, v.minor, v.build) == (1, 0, 0), (v.major, v.minor, v.build)
assert os.path.exists(root + "/res/patcher/config/game_ver.sw")
assert read_u16(lib.patcher_GetLocalPreviewText()) == "none"

FILEFN = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p)
seen = []
fn = FILEFN(lambda user, path: seen.append((user, path)))
lib.patcher_InvokeFileFunc(fn, ctypes.c_void_p(1234), b"/x/y")
assert seen == [(1234, b"/x/y")], seen
PROG = ctypes.CFUNCTYPE(ctypes.c_bool, ctypes.c_void_p, ctypes.c_uint64)
lib.patcher_InvokeProgressChange.restype = ctypes.c_bool
got = []
prog = PROG(lambda l, n: (got.append(n), n < 10)[1])
assert lib.patcher_InvokeProgressChange(prog, None, ctypes.c_uint64(5)) is True
assert lib.patcher_InvokeProgressChange(prog, None, ctypes.c_uint64(50)) is False
NET = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32)
nets = []
net = NET(lambda l, a, b: nets.append((a, b)))
lib.patcher_InvokeNetError(net, None, 7, 404)
assert nets == [(7, 404)]
assert lib.patcher_Noop() == 1
assert lib.patcher_Extract7zArchive(None, None) == 0
lib.patcher_Release()
print("ok")
)PY";

TEST(CtypesHost, RecordSlotsAndShims)
{
    std::string dir = MakeTempDir("ctypes");
    World w;
    PatcherSpace::PackSetRootFolder(nullptr);
    MakePacks(dir + "/shipped", {{"lua/a.lua", "a"}});
    WriteText(dir + "/host.py", kScript);
    std::string prefix;
#if MOVRA_ADDRESS_SANITIZER
    // The sanitized library needs its run time loaded first in the (unsanitized) interpreter:
    // GCC's shared one, or clang's, which clang links into programs only (not libraries).
#if defined(__clang__)
    prefix = "LD_PRELOAD=$(clang -print-file-name=libclang_rt.asan-x86_64.so) ASAN_OPTIONS=detect_leaks=0 ";
#else
    prefix = "LD_PRELOAD=$(gcc -print-file-name=libasan.so) ASAN_OPTIONS=detect_leaks=0 ";
#endif
#endif
    std::string cmd = prefix + PATCHER_PYTHON + " " + dir + "/host.py " + PATCHER_SHARED_PATH + " " + dir + " > " +
                      dir + "/out.txt 2>&1";
    int r = std::system(cmd.c_str());
    EXPECT_EQ(r, 0) << ReadText(dir + "/out.txt");
    EXPECT_NE(ReadText(dir + "/out.txt").find("ok"), std::string::npos);
    fs::remove_all(dir);
}
} // namespace ctypes_host_tests
