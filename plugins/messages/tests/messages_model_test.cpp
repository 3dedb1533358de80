// The window's model without a window: its store lists and what a folder
// shows, what a selection allows, where a paste is offered and when a store
// is full.
#include <gtest/gtest.h>

#include <vector>

#include "plugins/messages/MessagesModel.h"
#include "plugins/messages/tests/FakeDevice.h"
#include "plugins/messages/tests/MessagesFixture.h"

using namespace messages;
using namespace messages::test;

// Checks the model's answers without building a window. A FakeDevice holds the lists and
// capacities that the model reads, though it is not passed to it, so it is filled before the
// reads. Where a store's contents alone matter, AddToStore puts messages in directly. RulesFor,
// PasteAllowed and AcceptsAny are static and judge by their arguments, so their tests create no
// model and run mostly through tables of cases.
TEST(MessagesModel, StoresAreReadWholeAndFoldersShowTheirBoxWhileThePhoneIsThere) {
  FakeDevice device;
  // The second argument of InBox is the box: two messages lie in box 1 and the draft between them
  // in box 2.
  device.lists[MEC_LOCATION_PC] = {InBox(2, 1, MEC_MSG_RECEIVED_READ), InBox(2, 2, MEC_MSG_DRAFT), InBox(2, 1, MEC_MSG_SENT)};
  device.lists[MEC_LOCATION_PHONE] = {InBox(1, 1, MEC_MSG_RECEIVED_READ)};
  MessagesModel model;
  model.ReadStore(MEC_LOCATION_PC);
  model.ReadStore(MEC_LOCATION_PHONE);
  model.ReadStore(7);  // no store: nothing read, nothing kept
  EXPECT_EQ(model.StoreSize(MEC_LOCATION_PC), 3u);
  EXPECT_TRUE(model.StoreCopy(7).empty());

  // The three PC messages differ in status, so a list of statuses shows both which messages came
  // back and in what order.
  auto statuses = [](const std::vector<MessageRef>& messages) {
    std::vector<int> out;
    for (const MessageRef& m : messages) out.push_back(m->fields.eStatus);
    return out;
  };
  EXPECT_EQ(statuses(model.FolderMessages(MEC_LOCATION_PC, kWholeStore, false)),
            (std::vector<int>{MEC_MSG_RECEIVED_READ, MEC_MSG_DRAFT, MEC_MSG_SENT}));
  EXPECT_EQ(statuses(model.FolderMessages(MEC_LOCATION_PC, 1, false)),
            (std::vector<int>{MEC_MSG_RECEIVED_READ, MEC_MSG_SENT}));
  // The phone's message is still held, as the next check shows; with the last argument false the
  // folder merely shows nothing. The PC store is shown either way.
  EXPECT_TRUE(model.FolderMessages(MEC_LOCATION_PHONE, kWholeStore, false).empty());
  EXPECT_EQ(model.FolderMessages(MEC_LOCATION_PHONE, kWholeStore, true).size(), 1u);

  // A store read again is replaced, not added to.
  device.lists[MEC_LOCATION_PC].pop_back();
  // Three messages were held and the device now lists two. Appending would give five.
  model.ReadStore(MEC_LOCATION_PC);
  EXPECT_EQ(model.StoreSize(MEC_LOCATION_PC), 2u);
}

TEST(MessagesModel, UnreadCountsSmsAndMmsOfThePcPhoneAndFirstSimOnly) {
  MessagesModel model;
  EXPECT_FALSE(model.HasUnread());
  // Two unread messages are now held and neither counts: one for its store, the second SIM, the
  // other for its type, push.
  model.AddToStore(MEC_LOCATION_SIM2, InBox(4, 1, MEC_MSG_RECEIVED_UNREAD));
  model.AddToStore(MEC_LOCATION_PC, InBox(2, 1, MEC_MSG_RECEIVED_UNREAD, MEC_MSG_PUSH));
  EXPECT_FALSE(model.HasUnread());
  model.AddToStore(MEC_LOCATION_SIM, InBox(0, 1, MEC_MSG_RECEIVED_UNREAD, MEC_MSG_MMS));
  EXPECT_TRUE(model.HasUnread());
  // The unread messages of the second SIM and the push type are still held. The answer falls back
  // to false because it follows the lists, not a mark set once.
  model.ClearStore(MEC_LOCATION_SIM);
  EXPECT_FALSE(model.HasUnread());
}

TEST(MessagesModel, WhatASelectionAllows) {
  // The messages differ in status and type alone, so a difference between cases comes from those,
  // the store or the connection.
  const StoredMessage read = InBox(2, 1, MEC_MSG_RECEIVED_READ), draft = InBox(2, 1, MEC_MSG_DRAFT),
                      mmsDraft = InBox(2, 1, MEC_MSG_DRAFT, MEC_MSG_MMS), push = InBox(2, 1, MEC_MSG_UNSENT, MEC_MSG_PUSH),
                      sent = InBox(2, 1, MEC_MSG_SENT);
  struct Case {
    const char* what;
    std::vector<const StoredMessage*> rows;
    int store;
    bool connected;
    SelectionRules expected;
  } cases[] = {
      {"nothing", {}, MEC_LOCATION_PC, true, {}},
      {"a received SMS", {&read}, MEC_LOCATION_PC, true, {0, true, true, true, false, true, true, false, 0, 0}},
      {"a draft", {&draft}, MEC_LOCATION_PC, true, {0, true, true, true, true, false, false, true, 1, 0}},
      {"a sent SMS", {&sent}, MEC_LOCATION_PHONE, false, {0, true, true, true, false, false, true, false, 0, 0}},
      {"an SMS and an MMS draft", {&draft, &mmsDraft}, MEC_LOCATION_PC, true, {0, true, true, true, false, false, false, true, 1, 1}},
      {"an MMS draft alone", {&mmsDraft}, MEC_LOCATION_PC, true, {0, true, true, true, true, false, false, true, 0, 1}},
      {"a push message before an SMS", {&push, &read}, MEC_LOCATION_PC, true, {1, true, true, true, false, false, false, false, 0, 0}},
      {"no message among them", {&push}, MEC_LOCATION_PC, true, {0, false, false, true, false, false, false, true, 1, 1}},
      {"a draft while disconnected", {&draft}, MEC_LOCATION_PC, false, {0, true, true, true, true, false, false, false, 0, 0}},
      {"on a SIM", {&read}, MEC_LOCATION_SIM2, true, {0, true, false, false, false, true, true, false, 0, 0}},
  };
  for (const Case& c : cases) {
    const SelectionRules r = MessagesModel::RulesFor(c.rows, c.store, c.connected);
    const SelectionRules& e = c.expected;
    // With rows, the index is that of the first SMS or MMS: 1 when a push message comes first, but
    // 0 when there is nothing but a push message. No rows give -1.
    EXPECT_EQ(r.selected, c.rows.empty() ? -1 : e.selected) << c.what;
    EXPECT_EQ((std::vector<bool>{r.copy, r.cut, r.remove, r.edit, r.reply, r.forward, r.send}),
              (std::vector<bool>{e.copy, e.cut, e.remove, e.edit, e.reply, e.forward, e.send}))
        << c.what;
    // The two send counts are compared only where sending is expected; in the other cases the
    // zeros are fillers.
    if (e.send) {
      EXPECT_EQ(std::make_pair(r.sendSms, r.sendMms), std::make_pair(e.sendSms, e.sendMms)) << c.what;
    }
  }
}

TEST(MessagesModel, WhereAPasteIsOffered) {
  // Only the location is filled in; the rest of the record is zero.
  auto folder = [](int location) {
    _MEC_MSG_BOX box{};
    box.eLocation = location;
    return box;
  };
  struct Case {
    int location;
    bool writeToSim, connected;
    int store;
    bool simReady, expected;
  } cases[] = {
      {MEC_LOCATION_PC, false, false, MEC_LOCATION_PC, true, true},
      {MEC_LOCATION_PHONE, false, false, MEC_LOCATION_PHONE, true, false},
      {MEC_LOCATION_PHONE, false, true, MEC_LOCATION_PHONE, true, true},
      {MEC_LOCATION_SIM, false, true, MEC_LOCATION_SIM, true, false},  // SIMs only with the switch
      {MEC_LOCATION_SIM, true, true, MEC_LOCATION_SIM, true, true},
      {MEC_LOCATION_SIM, true, true, MEC_LOCATION_SIM, false, false},  // its card not ready
      {MEC_LOCATION_SIM2, true, false, MEC_LOCATION_SIM2, true, false},
      {MEC_LOCATION_PC, true, false, MEC_LOCATION_PC, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessagesModel::PasteAllowed(folder(c.location), c.writeToSim, c.connected, c.store, c.simReady), c.expected)
        << c.location << " " << c.writeToSim << " " << c.connected << " " << c.simReady;
  }
  _MEC_MSG_BOX sim = folder(MEC_LOCATION_SIM);
  sim.uSupportMsgType = 1;
  sim.uSupportMsgStatus = 3;
  // One fitting message is enough. The second list, which also has an SMS draft, is refused, so
  // here it is the unread SMS that makes the answer true.
  EXPECT_TRUE(MessagesModel::AcceptsAny(sim, Refs({InBox(2, 1, MEC_MSG_DRAFT), InBox(2, 1, MEC_MSG_RECEIVED_UNREAD)})));
  EXPECT_FALSE(
      MessagesModel::AcceptsAny(sim, Refs({InBox(2, 1, MEC_MSG_DRAFT), InBox(2, 1, MEC_MSG_RECEIVED_READ, MEC_MSG_MMS)})));
}

TEST(MessagesModel, AStoreIsFullPastThePhonesCapacityAndFullOfAnythingWhenItIsUnknown) {
  FakeDevice device;
  device.lists[MEC_LOCATION_PHONE] = {InBox(1, 1, MEC_MSG_RECEIVED_READ), InBox(1, 1, MEC_MSG_SENT)};
  device.capacity[MEC_LOCATION_PHONE] = 3;
  MessagesModel model;
  // Capacity 3 less the two messages on the device leaves 1. ReadStore was not called, so the
  // count does not depend on the model's own list. One more message fits, two do not.
  EXPECT_EQ(model.FreeSlots(MEC_LOCATION_PHONE), 1);
  EXPECT_FALSE(model.IsFull(MEC_LOCATION_PHONE, 1));
  EXPECT_TRUE(model.IsFull(MEC_LOCATION_PHONE, 2));
  // The PC's capacity could not be read.
  EXPECT_FALSE(model.IsFull(MEC_LOCATION_PC, 0));
  // With the capacity unknown, adding nothing is still allowed, but a single message is already
  // too many.
  EXPECT_TRUE(model.IsFull(MEC_LOCATION_PC, 1));
}
