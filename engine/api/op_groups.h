// One registration function per family of operations; operations.cpp calls them all.
#pragma once

#include "engine/api/registry.h"

namespace lorva::api {

void registerMoneyDateOps(Registry& r);     // money, dates, holidays, text
void registerCatalogueOps(Registry& r);     // categories, kinds, payment methods
void registerDocumentOps(Registry& r);      // defaultDocument, normaliseDocument, getDocument, getRecord …
void registerStoreOps(Registry& r);         // upsert, remove, setSettings, replaceData, resetAll …
void registerIncomeOps(Registry& r);        // incomes, pay dates, received money, the 13th salary
void registerCategoryRuleOps(Registry& r);  // categoryRules, suggestCategory, categoryForImported
void registerServiceOps(Registry& r);       // bank and service catalogues, detectService, card texts
void registerCardOps(Registry& r);          // card cycles and invoices
void registerInstallmentOps(Registry& r);   // installment plans
void registerMonthOps(Registry& r);         // month plan: payables, summary, marking paid, alerts
void registerDebtOps(Registry& r);          // debt rates, payoff simulation, loans
void registerCashOps(Registry& r);          // account balances and the cash forecast
void registerAllowanceOps(Registry& r);     // daily allowance, category limits
void registerAppOps(Registry& r);           // appInfo, nowIso
void registerSyncEnvelopeOps(Registry& r);  // encryptText, decryptEnvelope, buildSyncPayload, hashPin …
void registerSyncServiceOps(Registry& r);   // deviceRequest, accountRequest, accountFileRequest
void registerSyncStorageOps(Registry& r);   // currentTarget, attachmentPath, checkRepository
void registerSyncEngineOps(Registry& r);
void registerViewOps(Registry& r);     // view.nav, view.home, view.month, view.calendar, exampleDocument
void registerActionOps(Registry& r);   // togglePaidWithUndo, removeWithUndo, undo, releaseUndo
void registerRestoreOps(Registry& r);  // restoreBackupFile, restoreFromGithub
void registerLockOps(Registry& r);     // checkPin and its throttling, finishOnboarding    // syncNow, pull, push,
                                       // keepVersion, fingerprint …

// The planning pages.
void registerIncomePageOps(Registry& r);  // view.income, the income form and month dialog, removeIncome
void registerBudgetPageOps(Registry& r);  // view.budget, the split, the cushion, category limits
void registerGoalsPageOps(Registry& r);   // view.goals, saveGoal, moveGoal, the emergency reserve

}  // namespace lorva::api
