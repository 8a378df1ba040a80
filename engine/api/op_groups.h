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
void registerInvestmentOps(Registry& r);    // view.investments, the simulator, investments and contributions
void registerDebtPageOps(Registry& r);      // view.debts, view.debtPayoff, the debt editor's save and delete
void registerCashOps(Registry& r);          // account balances and the cash forecast
void registerAllowanceOps(Registry& r);     // daily allowance, category limits
void registerAppOps(Registry& r);           // appInfo, nowIso
void registerSyncEnvelopeOps(Registry& r);  // encryptText, decryptEnvelope, buildSyncPayload, hashPin …
void registerSyncServiceOps(Registry& r);   // deviceRequest, accountRequest, accountFileRequest
void registerAccountOps(Registry& r);       // view.account, accountSignUp, accountLogIn, accountRecover …
void registerSyncStorageOps(Registry& r);   // currentTarget, attachmentPath, checkRepository
void registerSyncEngineOps(Registry& r);    // syncNow, pull, push, keepVersion, fingerprint …
void registerViewOps(Registry& r);          // view.nav, view.home, view.month, view.calendar, exampleDocument
void registerActionOps(Registry& r);        // togglePaidWithUndo, removeWithUndo, undo, releaseUndo
// The registry page: view.registry, view.institutionForm, saveInstitution, setSharedLimit, saveCategory …
void registerRegistryOps(Registry& r);
void registerEditorOps(Registry& r);      // transaction editor, quick entry, transactions page
void registerBillOps(Registry& r);        // billEditor, saveBill, the month value, view.bills, view.bill
void registerAttachmentOps(Registry& r);  // addAttachments, batches, attachmentCounts, sweepOrphanBlobs …
void registerRestoreOps(Registry& r);     // restoreBackupFile, restoreFromGithub
void registerImportOps(Registry& r);      // previewStatementImport, importStatement
void registerIncomePageOps(Registry& r);  // view.income, the income form and month dialog, removeIncome
void registerBudgetPageOps(Registry& r);  // view.budget, the split, the cushion, category limits
void registerGoalsPageOps(Registry& r);   // view.goals, saveGoal, moveGoal, the emergency reserve
void registerCardsPageOps(Registry& r);   // view.cards
void registerLockOps(Registry& r);        // checkPin and its throttling, finishOnboarding

// The data page, its GitHub card and the settings page.
void registerDataPageOps(Registry& r);      // exportBackup, importBackup, example data, erase, dataChecks
void registerGithubCardOps(Registry& r);    // saveGithubForm, githubSendNow, githubDownloadNow …
void registerSettingsPageOps(Registry& r);  // view.settings, saveProfile, setPreference, savePin, removePin
void registerRedoSetupOps(Registry& r);     // checkRedoPin, redoSetup
void registerCityListOps(Registry& r);      // municipalities (the profile's city list)
void registerUpdateOps(Registry& r);        // updateState, checkUpdate, snoozeUpdate

// Reconciliation: reconcile (one pass now), reconcileSuggestions, acceptMatch, rejectMatch.
void registerReconcileOps(Registry& r);
void registerReconcileReviewOps(Registry& r);  // "Revisar extrato": reconcileSuggestions, accept, refuse
// "Revisar extrato", the installment purchases found: addStatementPurchase, ignoreStatementPurchase.
void registerStatementPurchaseOps(Registry& r);

// The purchases planner: view.purchases, view.purchase, the plan editor, purchaseSimulator.
void registerPurchasesPageOps(Registry& r);

}  // namespace lorva::api
