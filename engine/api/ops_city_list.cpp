// The "Cidade" field of the profile: the chosen state's municipalities. Runs off the store thread: the
// first request for a state goes to the network.
#include "engine/api/args.h"
#include "engine/api/op_groups.h"
#include "engine/api/views/view_settings.h"
#include "engine/core/errors.h"
#include "engine/profile/municipalities.h"

namespace lorva::api {

void registerCityListOps(Registry& r) {
  // {uf} → {names}: the state is checked against the 27 before anything is asked of the service.
  r.addOffStore("municipalities", {"uf"}, [](Engine& e, const json::object& a) {
    std::string uf = argText(a, "uf");
    if (!views::isChoice("states", uf)) throw UserError("Estado desconhecido.", "uf");
    std::vector<std::string> names = profile::municipalities(e, uf);
    return json::value(json::object{{"names", json::array(names.begin(), names.end())}});
  });
}

}  // namespace lorva::api
