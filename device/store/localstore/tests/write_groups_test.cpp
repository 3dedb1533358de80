// Groups of writes as one transaction (BeginWrites / CommitWrites /
// RollbackWrites), over a real keyed database and a second connection that
// reads beside them.
#include <memory>
#include <string>
#include <vector>

#include "device/types/CardFormats.h"
#include "device/store/localstore/tests/store_fixture.h"

using localstore::QueryTable;

namespace {

class WriteGroupTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    writer_ = std::make_unique<TestStore>();
    reader_ = std::make_unique<TestStore>();
    ASSERT_EQ(writer_->OpenDB(MEC_MODULE_CONTACTS), MEC_ERROR_SUCCESS);
    ASSERT_EQ(reader_->OpenDB(MEC_MODULE_CONTACTS), MEC_ERROR_SUCCESS);
  }
  void TearDown() override {
    writer_.reset();
    reader_.reset();
    StoreTest::TearDown();
  }

  // A phone contact `id` named `family`, with a mobile number when given.
  _MEC_ERROR Add(UINT id, const std::string& family, const std::string& mobile = {}) {
    PbkEntryHolder c(MEC_LOCATION_PHONE);
    c.entry.uContactId = id;
    EXPECT_TRUE(c.Append(PBK_KIND_N, 0, (family + ";Given;;;").c_str()));
    if (!mobile.empty()) {
      EXPECT_TRUE(c.Append(PBK_KIND_TEL, PBK_TYPE_CELL, mobile.c_str()));
    }
    return writer_->NewContact(&c.entry);
  }
  // The stored names of the phone's contacts as the other connection reads
  // them, and the count of every contact and field row it sees.
  std::vector<std::string> SeenNames() {
    std::vector<std::string> names;
    QueryTable t(reader_->Handle(MEC_MODULE_CONTACTS), "select data1 from data where mimetype_id = 6 order by _id;");
    EXPECT_TRUE(t.Ok());
    for (int r = 1; r <= t.Rows(); ++r) names.push_back(t.Text(r, 0));
    return names;
  }
  int SeenRows() {
    QueryTable t(reader_->Handle(MEC_MODULE_CONTACTS),
                 "select (select count(*) from raw_contacts) + (select count(*) from data);");
    EXPECT_TRUE(t.Ok());
    return t.Int(1, 0);
  }

  std::unique_ptr<TestStore> writer_, reader_;
};

using Names = std::vector<std::string>;

}  // namespace

// A mirror emptied and refilled in a group: the writer sees its own rows,
// every other connection the old mirror whole until the commit, then the new
// one whole; a rolled-back group leaves nothing. One group per database.
TEST_F(WriteGroupTest, OtherConnectionsSeeTheOldRowsOrAllTheNewOnes) {
  ASSERT_EQ(Add(1, "Old1"), MEC_ERROR_SUCCESS);
  ASSERT_EQ(Add(2, "Old2"), MEC_ERROR_SUCCESS);

  ASSERT_EQ(writer_->BeginWrites(MEC_MODULE_CONTACTS), MEC_ERROR_SUCCESS);
  EXPECT_EQ(writer_->BeginWrites(MEC_MODULE_CONTACTS), MEC_ERROR_BUSY);
  ASSERT_EQ(writer_->DeleteAllContact(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  for (UINT id = 1; id <= 3; ++id) ASSERT_EQ(Add(id, "New" + std::to_string(id)), MEC_ERROR_SUCCESS);
  EXPECT_EQ(writer_->GetContactCount(MEC_LOCATION_PHONE), 3);
  EXPECT_EQ(SeenNames(), (Names{"Old1;Given;;;", "Old2;Given;;;"}));
  ASSERT_EQ(writer_->CommitWrites(MEC_MODULE_CONTACTS), MEC_ERROR_SUCCESS);
  EXPECT_EQ(SeenNames(), (Names{"New1;Given;;;", "New2;Given;;;", "New3;Given;;;"}));
  EXPECT_EQ(writer_->CommitWrites(MEC_MODULE_CONTACTS), MEC_ERROR_MISSING_ARGUMENT);

  ASSERT_EQ(writer_->BeginWrites(MEC_MODULE_CONTACTS), MEC_ERROR_SUCCESS);
  ASSERT_EQ(writer_->DeleteAllContact(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  ASSERT_EQ(Add(9, "Gone"), MEC_ERROR_SUCCESS);
  writer_->RollbackWrites(MEC_MODULE_CONTACTS);
  EXPECT_EQ(writer_->GetContactCount(MEC_LOCATION_PHONE), 3);
  EXPECT_EQ(SeenNames(), (Names{"New1;Given;;;", "New2;Given;;;", "New3;Given;;;"}));

  // Closed with a group open: nothing of it stays, and the next open starts clean.
  ASSERT_EQ(writer_->BeginWrites(MEC_MODULE_CONTACTS), MEC_ERROR_SUCCESS);
  ASSERT_EQ(writer_->DeleteAllContact(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  writer_->CloseDB(MEC_MODULE_CONTACTS);
  EXPECT_EQ(writer_->BeginWrites(MEC_MODULE_CONTACTS), MEC_ERROR_MISSING_ARGUMENT);
  ASSERT_EQ(writer_->OpenDB(MEC_MODULE_CONTACTS), MEC_ERROR_SUCCESS);
  EXPECT_EQ(writer_->GetContactCount(MEC_LOCATION_PHONE), 3);
  ASSERT_EQ(writer_->BeginWrites(MEC_MODULE_CONTACTS), MEC_ERROR_SUCCESS);
  writer_->RollbackWrites(MEC_MODULE_CONTACTS);
}

// A contact that fails after its contact row and first field went in is not
// committed half with the group: the group takes no more writes, its commit
// answers 12, and every connection still sees the old mirror and no row more.
TEST_F(WriteGroupTest, AContactLeftHalfWrittenFailsTheWholeGroup) {
  ASSERT_EQ(Add(1, "Old1"), MEC_ERROR_SUCCESS);
  ASSERT_EQ(Add(2, "Old2"), MEC_ERROR_SUCCESS);
  const int rowsBefore = SeenRows();
  ASSERT_EQ(writer_->ExecSql(writer_->Handle(MEC_MODULE_CONTACTS),
                             "CREATE TRIGGER refuse_number BEFORE INSERT ON data WHEN NEW.data1 = '+4930999' "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
            0);

  ASSERT_EQ(writer_->BeginWrites(MEC_MODULE_CONTACTS), MEC_ERROR_SUCCESS);
  ASSERT_EQ(writer_->DeleteAllContact(MEC_LOCATION_PHONE), MEC_ERROR_SUCCESS);
  ASSERT_EQ(Add(1, "New1", "+4930111"), MEC_ERROR_SUCCESS);
  EXPECT_EQ(Add(2, "Broken", "+4930999"), MEC_ERROR_DATABASE);
  EXPECT_EQ(Add(3, "After"), MEC_ERROR_DATABASE);
  EXPECT_EQ(writer_->CommitWrites(MEC_MODULE_CONTACTS), MEC_ERROR_DATABASE);

  EXPECT_EQ(SeenNames(), (Names{"Old1;Given;;;", "Old2;Given;;;"}));
  EXPECT_EQ(SeenRows(), rowsBefore);
  EXPECT_EQ(writer_->GetContactCount(MEC_LOCATION_PHONE), 2);
  // The next group starts clean.
  ASSERT_EQ(writer_->BeginWrites(MEC_MODULE_CONTACTS), MEC_ERROR_SUCCESS);
  ASSERT_EQ(Add(3, "Next"), MEC_ERROR_SUCCESS);
  EXPECT_EQ(writer_->CommitWrites(MEC_MODULE_CONTACTS), MEC_ERROR_SUCCESS);
  EXPECT_EQ(writer_->GetContactCount(MEC_LOCATION_PHONE), 3);
}
