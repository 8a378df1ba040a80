// A fake of IBGE's localities service on loopback, shaped like the real one where the engine depends
// on it: GET /api/v1/localidades/estados/{UF}/municipios answers a JSON array of municipalities, each
// with its code, `nome` and the nested region objects, sorted by name when asked (orderBy=nome); an
// unknown state answers an empty array with status 200, as the real service does. It logs every request
// and can be told to answer a chosen status and body instead.
#pragma once

#include "engine/core/json.h"
#include "tests/support/fake_http.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lorva::testing {

class FakeIbge {
 public:
  FakeIbge() : http_([this](httplib::Server& s) { routes(s); }) {}

  std::string base() const { return http_.base(); }

  void setState(const std::string& uf, std::vector<std::string> names) {
    std::lock_guard lock(mutex_);
    states_[uf] = std::move(names);
  }
  // Every later request answers this status and body; nothing restores the normal answers.
  void answerWith(int status, std::string body) {
    std::lock_guard lock(mutex_);
    forced_ = std::make_pair(status, std::move(body));
  }
  // "path?query" of every request, in order.
  std::vector<std::string> log() {
    std::lock_guard lock(mutex_);
    return log_;
  }

 private:
  void routes(httplib::Server& s) {
    s.Get(R"(/api/v1/localidades/estados/([^/]+)/municipios)",
          [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            std::string query;
            for (const auto& [k, v] : req.params) query += (query.empty() ? "?" : "&") + k + "=" + v;
            log_.push_back(req.path + query);
            if (forced_) {
              res.status = forced_->first;
              res.set_content(forced_->second, "application/json;charset=UTF-8");
              return;
            }
            std::vector<std::string> names;
            if (auto it = states_.find(req.matches[1]); it != states_.end()) names = it->second;
            if (req.get_param_value("orderBy") == "nome") std::sort(names.begin(), names.end());
            json::array items;
            int code = 1200000;
            for (const auto& name : names) {
              json::object region{{"id", 1}, {"sigla", "N"}, {"nome", "Norte"}};
              json::object state{{"id", 12}, {"sigla", req.matches[1].str()}, {"nome", "Estado"}, {"regiao", region}};
              json::object meso{{"id", 1201}, {"nome", "Vale"}, {"UF", state}};
              items.push_back(json::object{
                  {"id", ++code},
                  {"nome", name},
                  {"microrregiao", json::object{{"id", 12001}, {"nome", "Micro"}, {"mesorregiao", meso}}}});
            }
            res.set_content(json::stringify(items), "application/json;charset=UTF-8");
          });
  }

  std::mutex mutex_;
  std::map<std::string, std::vector<std::string>> states_;
  std::optional<std::pair<int, std::string>> forced_;
  std::vector<std::string> log_;
  FakeHttp http_;  // last: it serves until destroyed, before the members its routes use
};

}  // namespace lorva::testing
