/*
 * Pins error numbers and accepted locations so that renumbering fails here: MecPhoneStatus(5) must
 * give 4101, which is 4096 plus 5, and MecFileSystemError(2) must give 12290, which is 12288 plus
 * 2.
 */
#include <gtest/gtest.h>

#include "device/types/MecTypes.h"

TEST(MecTypes, ValuesAreTheInterface) {
  EXPECT_EQ(MEC_ERROR_NO_MORE_RECORDS, 13);
  EXPECT_EQ(MEC_ERROR_COMM_FAILURE, 7);
  EXPECT_EQ(MecPhoneStatus(5), 4101);
  EXPECT_EQ(MEC_ERROR_ATTACHMENT_OPEN, 4109);
  EXPECT_EQ(MEC_ERROR_SEND_FAILED, 4110);
  EXPECT_EQ(MEC_ERROR_SEND_NOT_KNOWN, 23);
  EXPECT_EQ(MecFileSystemError(2), 12290);
  EXPECT_EQ(sizeof(_MEC_ERROR), 4u);
  EXPECT_EQ(sizeof(_MEC_LOCATION), 4u);
}

TEST(MecTypes, OnlyKnownLocationsAreValid) {
  for (int v : {0, 1, 2, 4}) EXPECT_TRUE(MecIsValidLocation(v)) << v;
  for (int v : {-1, 3, 5, 100}) EXPECT_FALSE(MecIsValidLocation(v)) << v;
}
