#include "engine/sync/bank_merge.h"

#include <algorithm>
#include <map>
#include <set>

namespace lorva::sync {
namespace {

std::vector<std::string> texts(const json::array& list) {
  std::vector<std::string> out;
  for (const auto& v : list)
    if (v.is_string()) out.emplace_back(v.get_string());
  return out;
}

json::array toArray(const std::vector<std::string>& list) { return json::array(list.begin(), list.end()); }

void appendUnique(std::vector<std::string>& list, const std::string& id) {
  if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

json::array& arrayOf(json::object& doc, const char* name) {
  json::value& v = doc[name];
  if (!v.is_array()) v = json::array{};
  return v.get_array();
}

std::string txOwner(std::string_view id) { return "transaction:" + std::string(id); }

}  // namespace

bool mergeBankData(const json::value& local, json::value& remoteValue, const std::vector<std::string>& gone) {
  if (!json::isPlainObject(local) || !json::isPlainObject(remoteValue)) return false;
  json::object& remote = remoteValue.get_object();
  // Every list this merge touches exists before any reference into the object is taken: inserting a
  // key later could move the others.
  for (const char* name : {"transactions", "institutions", "attachments", "dismissedExternal", "goneExternal"})
    arrayOf(remote, name);
  const json::array& localTx = json::getArray(local, "transactions");
  json::array& remoteTx = arrayOf(remote, "transactions");
  std::set<std::string> goneHere(gone.begin(), gone.end());
  bool added = false;

  std::set<std::string> remoteExt, localExt, settledExt;
  for (const auto& t : remoteTx)
    if (json::hasText(t, "externalId")) {
      remoteExt.insert(json::getString(t, "externalId"));
      if (!json::isTrue(t, "pending")) settledExt.insert(json::getString(t, "externalId"));
    }
  for (const auto& t : localTx)
    if (json::hasText(t, "externalId")) {
      localExt.insert(json::getString(t, "externalId"));
      if (!json::isTrue(t, "pending")) settledExt.insert(json::getString(t, "externalId"));
    }

  // 1. Dismissed ids: both lists, except local ones the remote still keeps as a live transaction.
  std::vector<std::string> remoteDismissed = texts(json::getArray(remote, "dismissedExternal"));
  std::set<std::string> remoteDismissedSet(remoteDismissed.begin(), remoteDismissed.end());
  std::vector<std::string> dismissed = remoteDismissed;
  for (const auto& id : texts(json::getArray(local, "dismissedExternal")))
    if (!(remoteExt.count(id) && !remoteDismissedSet.count(id))) appendUnique(dismissed, id);
  std::set<std::string> dismissedSet(dismissed.begin(), dismissed.end());
  remote["dismissedExternal"] = toArray(dismissed);

  // 2. Gone ids: the remote's plus this device's recent ones, never an id that is now settled.
  std::vector<std::string> goneList;
  for (const auto& id : texts(json::getArray(remote, "goneExternal"))) appendUnique(goneList, id);
  for (const auto& id : texts(json::getArray(local, "goneExternal")))
    if (goneHere.count(id)) appendUnique(goneList, id);
  goneList.erase(std::remove_if(goneList.begin(), goneList.end(), [&](const auto& id) { return settledExt.count(id) > 0; }),
                 goneList.end());
  if (goneList.size() > 1000) goneList.erase(goneList.begin(), goneList.end() - 1000);
  std::set<std::string> goneSet(goneList.begin(), goneList.end());
  remote["goneExternal"] = toArray(goneList);

  // Attachment owners on this device, by attachment id.
  std::map<std::string, std::string> localOwner;
  for (const auto& a : json::getArray(local, "attachments")) localOwner[json::getString(a, "id")] = json::getString(a, "owner");
  json::array& remoteAtt = arrayOf(remote, "attachments");

  // 3. Pending charges this device removed since the last upload leave the remote too; one that holds
  // an attachment that stayed with it comes back marked gone, so the file is not lost.
  json::array keptTx;
  for (auto& t : remoteTx) {
    std::string ext = json::getString(t, "externalId");
    bool removedHere = json::isTrue(t, "pending") && !ext.empty() && !localExt.count(ext) && goneHere.count(ext);
    if (!removedHere) {
      keptTx.push_back(std::move(t));
      continue;
    }
    std::string owner = txOwner(json::getText(t, "id"));
    bool holdsAttachment = std::any_of(remoteAtt.begin(), remoteAtt.end(), [&](const json::value& a) {
      if (json::getText(a, "owner") != owner) return false;
      auto here = localOwner.find(json::getString(a, "id"));
      bool moved = here != localOwner.end() && here->second != owner && here->second.rfind("transaction:", 0) == 0;
      return !moved;
    });
    added = true;
    if (holdsAttachment) {
      t.get_object()["gone"] = true;
      keptTx.push_back(std::move(t));
    }
  }
  remoteTx = std::move(keptTx);

  // 4-5. Bank transactions imported here that the remote lacks, with the institutions they need.
  json::array& remoteInst = arrayOf(remote, "institutions");
  std::map<std::string, std::string> remoteInstByExt;  // externalId → remote institution id
  std::set<std::string> remoteInstIds;
  for (const auto& i : remoteInst) {
    remoteInstIds.insert(json::getString(i, "id"));
    if (json::hasText(i, "externalId")) remoteInstByExt[json::getString(i, "externalId")] = json::getString(i, "id");
  }
  std::map<std::string, const json::value*> localInstById;
  for (const auto& i : json::getArray(local, "institutions")) localInstById[json::getString(i, "id")] = &i;
  std::set<std::string> presentExt;
  for (const auto& t : remoteTx)
    if (json::hasText(t, "externalId")) presentExt.insert(json::getString(t, "externalId"));
  std::vector<std::string> neededInst;
  for (const auto& t : localTx) {
    std::string ext = json::getString(t, "externalId");
    if (ext.empty() || presentExt.count(ext) || dismissedSet.count(ext)) continue;
    if (json::isTrue(t, "pending") && goneSet.count(ext)) continue;
    json::value copy = t;
    std::string instId = json::getString(t, "institutionId");
    auto li = localInstById.find(instId);
    if (li != localInstById.end() && json::hasText(*li->second, "externalId")) {
      auto ri = remoteInstByExt.find(json::getString(*li->second, "externalId"));
      if (ri != remoteInstByExt.end()) copy.get_object()["institutionId"] = ri->second;
      else appendUnique(neededInst, instId);
    }
    remoteTx.push_back(std::move(copy));
    presentExt.insert(ext);
    added = true;
  }
  for (const auto& id : neededInst) {
    if (remoteInstIds.count(id)) continue;
    remoteInst.push_back(*localInstById[id]);
    remoteInstIds.insert(id);
  }

  // 6. Institutions known on both sides: the later sync stamps, and the fresher bank figures.
  std::map<std::string, const json::value*> localInstByExt;
  for (const auto& i : json::getArray(local, "institutions"))
    if (json::hasText(i, "externalId")) localInstByExt[json::getString(i, "externalId")] = &i;
  for (auto& inst : remoteInst) {
    if (!inst.is_object() || !json::hasText(inst, "externalId")) continue;
    auto li = localInstByExt.find(json::getString(inst, "externalId"));
    if (li == localInstByExt.end()) continue;
    const json::value& l = *li->second;
    json::object& r = inst.get_object();
    for (const char* stamp : {"syncedAt", "billsSyncedAt"}) {
      std::string lv = json::getString(l, stamp), rv = json::getString(r, stamp);
      if (!lv.empty() && lv > rv) {
        r[stamp] = lv;
        added = true;
      }
    }
    std::string lAt = json::getString(l, "balanceAt"), rAt = json::getString(r, "balanceAt");
    if (!lAt.empty() && lAt > rAt) {
      for (const char* f : {"balance", "available", "limit", "balanceAt", "billCloseDate", "billDueDate", "minimumPayment",
                            "bills"}) {
        const json::value* v = json::field(l, f);
        if (v) r[f] = *v;
        else if (std::string_view(f) != "limit") json::removeMember(r, f);
      }
      added = true;
    }
  }

  // 7. An attachment left without its transaction follows this device's owner when that one exists.
  std::set<std::string> txIds;
  for (const auto& t : remoteTx) txIds.insert(txOwner(json::getText(t, "id")));
  for (auto& a : remoteAtt) {
    if (!a.is_object()) continue;
    std::string owner = json::getString(a, "owner");
    if (owner.rfind("transaction:", 0) != 0 || txIds.count(owner)) continue;
    auto here = localOwner.find(json::getString(a, "id"));
    if (here != localOwner.end() && here->second != owner && txIds.count(here->second)) {
      a.get_object()["owner"] = here->second;
      added = true;
    }
  }
  return added;
}

}  // namespace lorva::sync
