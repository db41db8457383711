// The running version, carried in the user agent and answered by bootstrap.
namespace vantorel {
extern const char kVersion[] = "0.1.6";
}
