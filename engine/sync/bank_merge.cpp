#include "engine/sync/bank_merge.h"

#include <algorithm>
#include <map>
#include <set>

namespace lorva::sync {
namespace {

using Ids = std::set<std::string>;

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

// Both sides as the steps read them. Every list the merge touches exists in `remote` before any
// reference into it is taken: inserting a key later could move the others.
struct Sides {
  Sides(const json::value& localDoc, json::object& remoteDoc, const std::vector<std::string>& gone)
      : local(localDoc), remote(remoteDoc), goneHere(gone.begin(), gone.end()) {
    for (const char* name : {"transactions", "institutions", "attachments", "dismissedExternal", "goneExternal"})
      arrayOf(remote, name);
    localTx = &json::getArray(local, "transactions");
    remoteTx = &arrayOf(remote, "transactions");
    remoteAtt = &arrayOf(remote, "attachments");
    remoteInst = &arrayOf(remote, "institutions");
  }

  const json::value& local;
  json::object& remote;
  const json::array* localTx;
  json::array* remoteTx;
  json::array* remoteAtt;
  json::array* remoteInst;
  Ids goneHere;  // ids this device saw disappear since its last upload
};

// The bank ids (externalId) on each side, and those of charges that are no longer pending on either.
struct BankIds {
  Ids remote, local, settled;
};

BankIds bankIdsOf(const Sides& s) {
  BankIds ids;
  auto collect = [&](const json::array& list, Ids& into) {
    for (const auto& t : list)
      if (json::hasText(t, "externalId")) {
        into.insert(json::getString(t, "externalId"));
        if (!json::isTrue(t, "pending")) ids.settled.insert(json::getString(t, "externalId"));
      }
  };
  collect(*s.remoteTx, ids.remote);
  collect(*s.localTx, ids.local);
  return ids;
}

// Dismissed ids: both lists, except local ones the remote still keeps as a live transaction.
Ids mergeDismissed(Sides& s, const BankIds& ids) {
  std::vector<std::string> remoteDismissed = texts(json::getArray(s.remote, "dismissedExternal"));
  Ids remoteDismissedSet(remoteDismissed.begin(), remoteDismissed.end());
  std::vector<std::string> dismissed = remoteDismissed;
  for (const auto& id : texts(json::getArray(s.local, "dismissedExternal")))
    if (!(ids.remote.count(id) && !remoteDismissedSet.count(id))) appendUnique(dismissed, id);
  s.remote["dismissedExternal"] = toArray(dismissed);
  return Ids(dismissed.begin(), dismissed.end());
}

// Gone ids: the remote's plus this device's recent ones, never an id that is now settled; the last 1000.
Ids mergeGone(Sides& s, const BankIds& ids) {
  std::vector<std::string> goneList;
  for (const auto& id : texts(json::getArray(s.remote, "goneExternal"))) appendUnique(goneList, id);
  for (const auto& id : texts(json::getArray(s.local, "goneExternal")))
    if (s.goneHere.count(id)) appendUnique(goneList, id);
  goneList.erase(
      std::remove_if(goneList.begin(), goneList.end(), [&](const auto& id) { return ids.settled.count(id) > 0; }),
      goneList.end());
  if (goneList.size() > 1000) goneList.erase(goneList.begin(), goneList.end() - 1000);
  s.remote["goneExternal"] = toArray(goneList);
  return Ids(goneList.begin(), goneList.end());
}

// Attachment owners on this device, by attachment id.
std::map<std::string, std::string> localOwners(const Sides& s) {
  std::map<std::string, std::string> owners;
  for (const auto& a : json::getArray(s.local, "attachments"))
    owners[json::getString(a, "id")] = json::getString(a, "owner");
  return owners;
}

// Whether an attachment of the remote still belongs to the transaction `owner`: it names it, and this
// device did not move it to another transaction.
bool holdsAttachment(const Sides& s, const std::map<std::string, std::string>& owners, const std::string& owner) {
  return std::any_of(s.remoteAtt->begin(), s.remoteAtt->end(), [&](const json::value& a) {
    if (json::getText(a, "owner") != owner) return false;
    auto here = owners.find(json::getString(a, "id"));
    bool moved = here != owners.end() && here->second != owner && here->second.rfind("transaction:", 0) == 0;
    return !moved;
  });
}

// Pending charges this device removed since the last upload leave the remote too; one that holds an
// attachment that stayed with it comes back marked gone, so the file is not lost.
bool dropPendingGoneHere(Sides& s, const BankIds& ids, const std::map<std::string, std::string>& owners) {
  bool changed = false;
  json::array kept;
  for (auto& t : *s.remoteTx) {
    std::string ext = json::getString(t, "externalId");
    bool removedHere = json::isTrue(t, "pending") && !ext.empty() && !ids.local.count(ext) && s.goneHere.count(ext);
    if (!removedHere) {
      kept.push_back(std::move(t));
      continue;
    }
    changed = true;
    if (holdsAttachment(s, owners, txOwner(json::getText(t, "id")))) {
      t.get_object()["gone"] = true;
      kept.push_back(std::move(t));
    }
  }
  *s.remoteTx = std::move(kept);
  return changed;
}

// Bank transactions imported here that the remote lacks, with the institutions they need (a local
// institution the remote knows by its bank id is referred to by the remote's id instead).
bool addImportedHere(Sides& s, const Ids& dismissed, const Ids& gone) {
  bool changed = false;
  std::map<std::string, std::string> remoteInstByExt;  // externalId → remote institution id
  Ids remoteInstIds;
  for (const auto& i : *s.remoteInst) {
    remoteInstIds.insert(json::getString(i, "id"));
    if (json::hasText(i, "externalId")) remoteInstByExt[json::getString(i, "externalId")] = json::getString(i, "id");
  }
  std::map<std::string, const json::value*> localInstById;
  for (const auto& i : json::getArray(s.local, "institutions")) localInstById[json::getString(i, "id")] = &i;
  Ids present;
  for (const auto& t : *s.remoteTx)
    if (json::hasText(t, "externalId")) present.insert(json::getString(t, "externalId"));

  std::vector<std::string> neededInst;
  for (const auto& t : *s.localTx) {
    std::string ext = json::getString(t, "externalId");
    if (ext.empty() || present.count(ext) || dismissed.count(ext)) continue;
    if (json::isTrue(t, "pending") && gone.count(ext)) continue;
    json::value copy = t;
    std::string instId = json::getString(t, "institutionId");
    auto li = localInstById.find(instId);
    if (li != localInstById.end() && json::hasText(*li->second, "externalId")) {
      auto ri = remoteInstByExt.find(json::getString(*li->second, "externalId"));
      if (ri != remoteInstByExt.end()) copy.get_object()["institutionId"] = ri->second;
      else appendUnique(neededInst, instId);
    }
    s.remoteTx->push_back(std::move(copy));
    present.insert(ext);
    changed = true;
  }
  for (const auto& id : neededInst) {
    if (remoteInstIds.count(id)) continue;
    s.remoteInst->push_back(*localInstById[id]);
    remoteInstIds.insert(id);
  }
  return changed;
}

// One institution known on both sides: the later sync stamps, and the fresher bank figures.
bool freshenInstitution(const json::value& l, json::object& r) {
  bool changed = false;
  for (const char* stamp : {"syncedAt", "billsSyncedAt"}) {
    std::string lv = json::getString(l, stamp), rv = json::getString(r, stamp);
    if (!lv.empty() && lv > rv) {
      r[stamp] = lv;
      changed = true;
    }
  }
  std::string lAt = json::getString(l, "balanceAt"), rAt = json::getString(r, "balanceAt");
  if (lAt.empty() || lAt <= rAt) return changed;
  for (const char* f :
       {"balance", "available", "limit", "balanceAt", "billCloseDate", "billDueDate", "minimumPayment", "bills"}) {
    const json::value* v = json::field(l, f);
    if (v) r[f] = *v;
    else if (std::string_view(f) != "limit") json::removeMember(r, f);
  }
  return true;
}

bool freshenInstitutions(Sides& s) {
  std::map<std::string, const json::value*> localInstByExt;
  for (const auto& i : json::getArray(s.local, "institutions"))
    if (json::hasText(i, "externalId")) localInstByExt[json::getString(i, "externalId")] = &i;
  bool changed = false;
  for (auto& inst : *s.remoteInst) {
    if (!inst.is_object() || !json::hasText(inst, "externalId")) continue;
    auto li = localInstByExt.find(json::getString(inst, "externalId"));
    if (li != localInstByExt.end() && freshenInstitution(*li->second, inst.get_object())) changed = true;
  }
  return changed;
}

// An attachment left without its transaction follows this device's owner when that one exists.
bool rehomeAttachments(Sides& s, const std::map<std::string, std::string>& owners) {
  Ids txIds;
  for (const auto& t : *s.remoteTx) txIds.insert(txOwner(json::getText(t, "id")));
  bool changed = false;
  for (auto& a : *s.remoteAtt) {
    if (!a.is_object()) continue;
    std::string owner = json::getString(a, "owner");
    if (owner.rfind("transaction:", 0) != 0 || txIds.count(owner)) continue;
    auto here = owners.find(json::getString(a, "id"));
    if (here != owners.end() && here->second != owner && txIds.count(here->second)) {
      a.get_object()["owner"] = here->second;
      changed = true;
    }
  }
  return changed;
}

}  // namespace

bool mergeBankData(const json::value& local, json::value& remoteValue, const std::vector<std::string>& gone) {
  if (!json::isPlainObject(local) || !json::isPlainObject(remoteValue)) return false;
  Sides sides(local, remoteValue.get_object(), gone);
  BankIds ids = bankIdsOf(sides);
  Ids dismissed = mergeDismissed(sides, ids);
  Ids goneIds = mergeGone(sides, ids);
  auto owners = localOwners(sides);
  // Every step runs; the result says whether any of them changed the remote.
  bool added = dropPendingGoneHere(sides, ids, owners);
  added = addImportedHere(sides, dismissed, goneIds) || added;
  added = freshenInstitutions(sides) || added;
  added = rehomeAttachments(sides, owners) || added;
  return added;
}

}  // namespace lorva::sync
