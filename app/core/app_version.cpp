// Placeholder translation unit so the core library always has a source.
namespace domora2 {
const char* AppName() { return "domora2"; }
}
