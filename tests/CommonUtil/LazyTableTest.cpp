#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "CommonUtil/LazyTable.h"

namespace {

// Notes its making and its going in the log it is given.
struct Noted {
  Noted(std::vector<int>& log, int id, bool raise) : log_(log), id_(id) {
    if (raise)
      throw std::runtime_error("refused");
    log_.push_back(id_);
  }
  ~Noted() { log_.push_back(-id_); }
  Noted(const Noted&) = delete;
  Noted& operator=(const Noted&) = delete;
  std::vector<int>& log_;
  int id_;
};

// Objects made in an order of their own, across the words of the table's
// bits, stay where they were made; every other slot stays empty, and the
// table's end ends exactly the objects made.
TEST(LazyObjects, ObjectsMadeInAnyOrderStayAndGoWithTheTable) {
  std::vector<int> log;
  {
    CLazyObjects<Noted> table;
    ASSERT_TRUE(table.Allocate(200));
    EXPECT_TRUE(table.Allocate(200)) << "the same count again changes nothing";
    EXPECT_FALSE(table.Allocate(300)) << "the slots are had once";
    EXPECT_EQ(table.Size(), 200u);
    const std::vector<size_t> order = {130, 3, 199, 64, 63, 0, 127, 128};
    std::vector<Noted*> made;
    for (size_t slot : order)
      made.push_back(&table.Make(slot, log, static_cast<int>(slot) + 1, false));
    for (size_t i = 0; i < order.size(); ++i)
      EXPECT_EQ(&table.Make(order[i], log, 1000, false), made[i]) << order[i] << ": made once";
    size_t empty = 0;
    for (size_t slot = 0; slot < table.Size(); ++slot) {
      Noted* got = table.Get(slot);
      EXPECT_EQ(table.GetByFirstWord(slot), got) << slot << ": the object's first word tells what the bit tells";
      if (got == nullptr) {
        ++empty;
        continue;
      }
      EXPECT_EQ(got->id_, static_cast<int>(slot) + 1);
    }
    EXPECT_EQ(empty, table.Size() - order.size());
    EXPECT_EQ(log.size(), order.size());
  }
  std::vector<int> ended;
  for (int entry : log)
    if (entry < 0)
      ended.push_back(-entry - 1);
  std::sort(ended.begin(), ended.end());
  EXPECT_EQ(ended, (std::vector<int>{0, 3, 63, 64, 127, 128, 130, 199}));
}

// An object whose making raises leaves its slot empty, to be made by a
// later request: also the first word its constructor wrote before it
// raised.
TEST(LazyObjects, AnObjectThatRaisesIsNotMade) {
  std::vector<int> log;
  {
    CLazyObjects<Noted> table;
    ASSERT_TRUE(table.Allocate(3));
    EXPECT_THROW(table.Make(1, log, 7, true), std::runtime_error);
    EXPECT_EQ(table.Get(1), nullptr);
    EXPECT_EQ(table.GetByFirstWord(1), nullptr);
    EXPECT_EQ(table.Make(1, log, 8, false).id_, 8);
    EXPECT_EQ(table.GetByFirstWord(1), table.Get(1));
    EXPECT_EQ(table.Get(1)->id_, 8);
  }
  EXPECT_EQ(log, (std::vector<int>{8, -8}));
}

}  // namespace
