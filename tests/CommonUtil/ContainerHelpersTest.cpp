/*
 * Checks the lookup helper on a map, a set and a vector, then the helper that deletes pointers
 * held in containers, using objects that log their own destruction.
 */
#include "CommonUtil/ContainerHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {
TEST(ContainerHelpers, ExistsInMapSetAndVector) {
  std::map<unsigned, int*> map;
  EXPECT_FALSE(Exists(map, 1));
  // Only the key counts: an entry holding a null pointer still exists.
  map[1] = nullptr;
  EXPECT_TRUE(Exists(map, 1));
  EXPECT_FALSE(Exists(map, 2));

  std::unordered_set<std::wstring> set;
  EXPECT_FALSE(Exists(set, L"tif"));
  set.insert(L"tif");
  EXPECT_TRUE(Exists(set, L"tif"));
  EXPECT_FALSE(Exists(set, L"TIF"));

  std::vector<double> values;
  EXPECT_FALSE(Exists(values, 0.3));
  // The sum is 0.30000000000000004 as a double, so an exact comparison does not find 0.3.
  values.push_back(0.1 + 0.2);
  EXPECT_FALSE(Exists(values, 0.3));
  EXPECT_TRUE(Exists(values, 0.1 + 0.2));
}

struct Counted {
  explicit Counted(std::vector<int>& log, int id) : log_(log), id_(id) {}
  virtual ~Counted() { log_.push_back(id_); }
  std::vector<int>& log_;
  int id_;
};
struct Derived : Counted {
  using Counted::Counted;
  // Logs the negated id before the base destructor logs the id, so deleting through Counted*
  // leaves -4, 4.
  ~Derived() override { log_.push_back(-id_); }
};

TEST(ContainerHelpers, DeleteSkipsNullsKeepsEntriesAndFollowsOrder) {
  std::vector<int> log;
  // Key order decides, not insertion order: 1 is deleted before 3, and the null under 2 logs
  // nothing. The entries stay, so their pointers dangle afterwards.
  std::map<int, Counted*> map{{3, new Counted(log, 3)}, {1, new Counted(log, 1)}, {2, nullptr}};
  CallDeleteOnAllPointersIn(map);
  EXPECT_EQ(log, (std::vector<int>{1, 3}));
  EXPECT_EQ(map.size(), 3u);

  log.clear();
  std::vector<Counted*> list{new Counted(log, 5), nullptr, new Derived(log, 4)};
  CallDeleteOnAllPointersIn(list);
  EXPECT_EQ(log, (std::vector<int>{5, -4, 4}));
  EXPECT_EQ(list.size(), 3u);

  std::vector<Counted*> empty;
  CallDeleteOnAllPointersIn(empty);
  EXPECT_TRUE(empty.empty());
}
}  // namespace
