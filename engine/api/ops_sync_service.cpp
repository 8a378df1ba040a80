// Operations of the maker's-server conventions. They wait on the network, so they run off the store
// thread.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/runtime/engine.h"
#include "engine/sync/service.h"

namespace lorva::api {
namespace {

// An absent body and an explicit null body both mean no body, so a front may send either; any
// other value, even an empty string or object, is passed on as given.
std::optional<json::value> optBody(const json::object& a, std::string_view name) {
  const json::value* v = json::field(a, name);
  if (!v || v->is_null()) return std::nullopt;
  return *v;
}

// Keeps only the string entries of the `require` array; numbers, objects or nulls in it are
// skipped without an error.
std::vector<std::string> requiredFields(const json::object& options) {
  std::vector<std::string> names;
  for (const auto& v : json::getArray(options, "require"))
    if (v.is_string()) names.emplace_back(v.get_string());
  return names;
}

}  // namespace

void registerSyncServiceOps(Registry& r) {
  // options: {method, body, authenticated (default true), require: [fields]}
  r.addOffStore("deviceRequest", {"path", "options"}, [](Engine& e, const json::object& a) -> json::value {
    // Each field of the options object falls back to its own default, so a front may send only the
    // ones it changes.
    const json::object& o = json::getObject(a, "options");
    sync::DeviceOptions options;
    // GET when the options name no method.
    options.method = json::getString(o, "method", "GET");
    options.body = optBody(o, "body");
    options.authenticated = json::getBool(o, "authenticated", true);
    options.require = requiredFields(o);
    return sync::deviceRequest(e, argText(a, "path"), options);
  });
  // Unlike deviceRequest, this operation takes its settings as top-level arguments rather than an
  // options object, and its defaults differ: POST and unauthenticated. `require` is read from
  // those same arguments.
  r.addOffStore("accountRequest", {"path", "body", "method", "authenticated", "require"},
                [](Engine& e, const json::object& a) -> json::value {
                  return sync::accountRequest(e, argText(a, "path"), optBody(a, "body"),
                                              optText(a, "method").value_or("POST"), optBool(a, "authenticated", false),
                                              requiredFields(a));
                });
  // options: {method, body}; null when the file does not exist.
  r.addOffStore("accountFileRequest", {"name", "label", "options"},
                [](Engine& e, const json::object& a) -> json::value {
                  // The file request reads its method and body from `options`, like deviceRequest,
                  // with GET as the default method.
                  const json::object& o = json::getObject(a, "options");
                  auto answer = sync::accountFileRequest(e, argText(a, "name"), argText(a, "label"),
                                                         json::getString(o, "method", "GET"), optBody(o, "body"));
                  // When accountFileRequest gives no answer, the front gets null rather than an
                  // error; otherwise it gets only the status and the body.
                  if (!answer) return nullptr;
                  return json::object{{"status", answer->status}, {"body", std::move(answer->body)}};
                });
}

}  // namespace lorva::api
