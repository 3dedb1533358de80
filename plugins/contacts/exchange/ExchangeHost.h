#pragma once
// ExchangeHost: what a format of the contacts exchange asks of the window it
// serves (its boxes, the stores as its model keeps them, the selection, the
// store shown drawn again, the window that owns its dialogs); the window
// implements it, so a format's class never includes the window.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/cstring.h"
#include "plugins/contacts/ContactStores.h"
#include "ui/toolkit/BatchJob.h"

class CWnd;

namespace contacts {

class ExchangeHost {
 public:
  // The boxes: `style` 1 OK, 2 OK and Cancel, 8 the progress box of `total`
  // steps.
  virtual int Notice(const CString& text, int style, int operation, int total) = 0;
  virtual void ProgressStep(int step) = 0;
  virtual void ProgressClose() = 0;
  virtual int ProgressCancelled() = 0;
  // The stores' caches and writes as the model keeps them.
  virtual ContactStores& Stores() = 0;
  // The job the window's imports and restores run their records on: a
  // record's step touches the stores and the device only, never the window.
  virtual toolkit::BatchJob& Batches() = 0;
  // The selected contacts an export takes (reserved ones left out).
  virtual std::vector<ContactRef> ExportSelection() = 0;
  // The contacts the list shows.
  virtual const std::vector<ContactRef>& Shown() const = 0;
  // Where an import goes: the selected node's store and node.
  struct Target {
    int location = 0;
    uint32_t node = 0;
  };
  virtual Target ImportTarget() const = 0;
  // The location of the store shown.
  virtual int CurrentLocation() const = 0;
  // The store and counts shown drawn anew after contacts came in.
  virtual void ShowChangedStores() = 0;
  // The store of `location` shown from its cache, at node `node`.
  virtual void ShowStore(int location, uint32_t node) = 0;
  // The store shown, as its cache holds it (after a lost link).
  virtual void ShowCurrentStore() = 0;
  // The store shown read anew, with the counts and the summary.
  virtual void RedrawStores() = 0;
  // Empties one side (0 or 1 the phone and the SIM cards, 2 the PC); false
  // when a delete failed (told). `deleted` gets each contact it deleted.
  virtual bool DeleteStoreContacts(int side, std::vector<ContactRef>* deleted) = 0;
  // The window that owns the format's dialogs and message boxes.
  virtual CWnd* DialogOwner() = 0;
  // The suite's error box over the window.
  virtual void ErrorBox(const CString& text, const CString& caption) = 0;

 protected:
  ~ExchangeHost() = default;
};

// The progress box of the window's own batches (delete, paste) on the
// host's boxes: a box stepped to its total has closed itself, and one the
// user cancelled is closed already, so the batch's end closes neither.
class StoreBatchBox final : public toolkit::IBatchBox {
 public:
  StoreBatchBox(ExchangeHost& host, CString text, int operation)
      : m_host(host), m_text(std::move(text)), m_operation(operation) {}
  void Open(int total) override {
    m_total = total;
    m_host.Notice(m_text, 8, m_operation, total);
  }
  void Step(int done) override { m_host.ProgressStep(m_done = done); }
  bool Cancelled() override { return m_cancelled = m_host.ProgressCancelled() != 0; }
  void Close() override {
    if (m_done < m_total && !m_cancelled) m_host.ProgressClose();
  }

 private:
  ExchangeHost& m_host;
  CString m_text;
  int m_operation;
  int m_total = 0, m_done = 0;
  bool m_cancelled = false;
};

}  // namespace contacts
