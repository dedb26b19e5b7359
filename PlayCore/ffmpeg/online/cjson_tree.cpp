// The item tree itself: allocation hooks, creating, reading, changing and
// freeing items.
#include "PlayCore/ffmpeg/online/cjson.h"
#include "PlayCore/ffmpeg/online/cjson_alloc.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <strings.h>

namespace zorvi {
namespace cjson_detail {
namespace {

// Read afresh on each allocate and release call, so memory obtained under one pair of hooks is
// freed by whichever pair is current at that time.
cJSON_Hooks hooks = {std::malloc, std::free};

}  // namespace

void* allocate(size_t size) { return hooks.malloc_fn(size); }
void release(void* pointer) { hooks.free_fn(pointer); }

// The length plus one takes the terminator along. Null when the allocation fails; text itself must
// not be null, since strlen reads it.
char* copy_text(const char* text) {
  const size_t length = std::strlen(text);
  char* copy = static_cast<char*>(allocate(length + 1));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

char* copy_text(const std::string& text) { return copy_text(text.c_str()); }

// Zero filling gives null links and texts, so a half-built item can go straight to cJSON_Delete.
cJSON* new_item() {
  cJSON* item = static_cast<cJSON*>(allocate(sizeof(cJSON)));
  if (item) std::memset(item, 0, sizeof(cJSON));
  return item;
}

// Saturates, because converting an out-of-range double to an integer is undefined in C++: 1e19
// gives the largest int64_t, -2.7 gives -2, NaN gives 0.
int64_t truncate_to_int64(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exact as a double; every double below it converts safely.
  constexpr double limit = 9223372036854775808.0;
  if (value >= limit) return std::numeric_limits<int64_t>::max();
  if (value <= -limit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

}  // namespace cjson_detail
}  // namespace zorvi

using namespace zorvi::cjson_detail;

// A null table, or a null member in it, brings back the standard function. Switch only while no
// items are alive, or they will be freed by a function that doesn't match their allocator.
void cJSON_InitHooks(cJSON_Hooks* table) {
  cJSON_Hooks& current = zorvi::cjson_detail::hooks;
  current.malloc_fn = table && table->malloc_fn ? table->malloc_fn : std::malloc;
  current.free_fn = table && table->free_fn ? table->free_fn : std::free;
}

// Frees item and every sibling after it, so a single member has to be unlinked first. Siblings are
// handled by the loop and children by recursion: stack use grows with nesting, not with array
// length.
void cJSON_Delete(cJSON* item) {
  while (item) {
    cJSON* next = item->next;
    // A reference borrows its child and valuestring from another item and must leave them alone;
    // its key is its own and is freed below in either case.
    const bool owns = !(item->type & cJSON_IsReference);
    if (owns && item->child) cJSON_Delete(item->child);
    if (owns && item->valuestring) release(item->valuestring);
    if (item->string) release(item->string);
    release(item);
    item = next;
  }
}

int cJSON_GetArraySize(const cJSON* array) {
  int count = 0;
  for (const cJSON* c = array ? array->child : nullptr; c; c = c->next) ++count;
  return count;
}

cJSON* cJSON_GetArrayItem(const cJSON* array, int index) {
  cJSON* c = array ? array->child : nullptr;
  while (c && index > 0) {
    c = c->next;
    --index;
  }
  // A negative index skips the loop and fails this test, and an index past the end leaves c null.
  return index == 0 ? c : nullptr;
}

// Keys compare without regard to case and the first match wins; unnamed children are passed over.
cJSON* cJSON_GetObjectItem(const cJSON* object, const char* key) {
  if (!key) return nullptr;
  cJSON* c = object ? object->child : nullptr;
  while (c && (!c->string || strcasecmp(c->string, key) != 0)) c = c->next;
  return c;
}

namespace {

cJSON* item_of_type(int type) {
  cJSON* item = new_item();
  if (item) item->type = type;
  return item;
}

constexpr int no_member = -1;

// The index of the member named key, or no_member.
int index_of_key(const cJSON* object, const char* key) {
  // Counts children in the order cJSON_GetArrayItem walks them, so the result can be handed to the
  // functions that take an index.
  int index = 0;
  for (const cJSON* c = object && key ? object->child : nullptr; c; c = c->next, ++index) {
    if (c->string && strcasecmp(c->string, key) == 0) return index;
  }
  return no_member;
}

// An item that shares the value of item without owning it.
cJSON* reference_to(const cJSON* item) {
  cJSON* ref = new_item();
  if (!ref) return nullptr;
  *ref = *item;
  // The copied key pointer still belongs to the original; keeping it would free the same text
  // twice.
  ref->string = nullptr;
  // Tells cJSON_Delete that child and valuestring are borrowed. The original must therefore
  // outlive the reference.
  ref->type |= cJSON_IsReference;
  ref->next = ref->prev = nullptr;
  return ref;
}

// All or nothing: if one element can't be made, the array built so far is freed and null returned.
// Null values or a count below 1 give an empty array.
template <class T, class Make>
cJSON* array_of(const T* values, int count, Make make) {
  cJSON* array = cJSON_CreateArray();
  for (int i = 0; array && values && i < count; ++i) {
    cJSON* item = make(values[i]);
    if (!item) {
      cJSON_Delete(array);
      return nullptr;
    }
    cJSON_AddItemToArray(array, item);
  }
  return array;
}

}  // namespace

cJSON* cJSON_CreateNull() { return item_of_type(cJSON_NULL); }
cJSON* cJSON_CreateFalse() { return item_of_type(cJSON_False); }
cJSON* cJSON_CreateArray() { return item_of_type(cJSON_Array); }
cJSON* cJSON_CreateObject() { return item_of_type(cJSON_Object); }

cJSON* cJSON_CreateTrue() {
  cJSON* item = item_of_type(cJSON_True);
  if (item) item->valueint = 1;
  return item;
}

cJSON* cJSON_CreateBool(int value) { return value ? cJSON_CreateTrue() : cJSON_CreateFalse(); }

cJSON* cJSON_CreateNumber(double value) {
  cJSON* item = item_of_type(cJSON_Number);
  if (item) {
    item->valuedouble = value;
    item->valueint = truncate_to_int64(value);
  }
  return item;
}

// Null text becomes an empty string, so a string item that was created has a non-null valuestring.
cJSON* cJSON_CreateString(const char* text) {
  cJSON* item = item_of_type(cJSON_String);
  if (!item) return nullptr;
  item->valuestring = copy_text(text ? text : "");
  if (!item->valuestring) {
    release(item);
    return nullptr;
  }
  return item;
}

cJSON* cJSON_CreateIntArray(const int* numbers, int count) {
  return array_of(numbers, count, [](int n) { return cJSON_CreateNumber(n); });
}

cJSON* cJSON_CreateFloatArray(const float* numbers, int count) {
  return array_of(numbers, count, [](float n) { return cJSON_CreateNumber(n); });
}

cJSON* cJSON_CreateDoubleArray(const double* numbers, int count) {
  return array_of(numbers, count, [](double n) { return cJSON_CreateNumber(n); });
}

cJSON* cJSON_CreateStringArray(const char** texts, int count) {
  return array_of(texts, count, [](const char* t) { return cJSON_CreateString(t); });
}

// Takes ownership of item. The tail is found by walking the list, so each append costs time in
// proportion to the length. The item's own next is not reset: pass one that is new or detached.
void cJSON_AddItemToArray(cJSON* array, cJSON* item) {
  if (!array || !item) return;
  cJSON* c = array->child;
  if (!c) {
    array->child = item;
    return;
  }
  while (c->next) c = c->next;
  c->next = item;
  item->prev = c;
}

void cJSON_AddItemToObject(cJSON* object, const char* key, cJSON* item) {
  if (!object || !key || !item) return;
  // Copied before the old key is released, since key may point into item->string. If the copy
  // fails, the item stays unlinked with its old key.
  char* copy = copy_text(key);
  if (!copy) return;
  if (item->string) release(item->string);
  item->string = copy;
  cJSON_AddItemToArray(object, item);
}

void cJSON_AddItemReferenceToArray(cJSON* array, cJSON* item) {
  if (array && item) cJSON_AddItemToArray(array, reference_to(item));
}

void cJSON_AddItemReferenceToObject(cJSON* object, const char* key, cJSON* item) {
  if (!object || !item) return;
  cJSON* ref = reference_to(item);
  cJSON_AddItemToObject(object, key, ref);
  // reference_to cleared the key, so a key that is still null shows the reference was never linked
  // and nobody else would free it.
  if (ref && !ref->string) cJSON_Delete(ref);  // the key could not be copied
}

cJSON* cJSON_DetachItemFromArray(cJSON* array, int index) {
  cJSON* c = index >= 0 ? cJSON_GetArrayItem(array, index) : nullptr;
  if (!c) return nullptr;
  if (c->prev) c->prev->next = c->next;
  if (c->next) c->next->prev = c->prev;
  if (c == array->child) array->child = c->next;
  // With next cleared, a later cJSON_Delete frees only this item and its children, not the rest of
  // the array.
  c->prev = c->next = nullptr;
  return c;
}

void cJSON_DeleteItemFromArray(cJSON* array, int index) { cJSON_Delete(cJSON_DetachItemFromArray(array, index)); }

cJSON* cJSON_DetachItemFromObject(cJSON* object, const char* key) {
  const int index = index_of_key(object, key);
  return index == no_member ? nullptr : cJSON_DetachItemFromArray(object, index);
}

void cJSON_DeleteItemFromObject(cJSON* object, const char* key) {
  cJSON_Delete(cJSON_DetachItemFromObject(object, key));
}

// Puts item in the place of the old one, which is then freed. When the index finds nothing, item
// is not taken over and stays with the caller.
void cJSON_ReplaceItemInArray(cJSON* array, int index, cJSON* item) {
  cJSON* c = index >= 0 && item ? cJSON_GetArrayItem(array, index) : nullptr;
  if (!c) return;
  item->next = c->next;
  item->prev = c->prev;
  if (item->next) item->next->prev = item;
  if (c == array->child) {
    array->child = item;
  } else {
    item->prev->next = item;
  }
  // Cut loose first, because cJSON_Delete would follow next and free the remainder of the array.
  c->next = c->prev = nullptr;
  cJSON_Delete(c);
}

// The new member carries the caller's spelling of the key: replacing "Name" through "name" leaves
// "name".
void cJSON_ReplaceItemInObject(cJSON* object, const char* key, cJSON* item) {
  const int index = index_of_key(object, key);
  if (index == no_member || !item) return;
  char* copy = copy_text(key);
  if (!copy) return;
  if (item->string) release(item->string);
  item->string = copy;
  cJSON_ReplaceItemInArray(object, index, item);
}

cJSON* cJSON_Duplicate(const cJSON* item, int recurse) {
  if (!item) return nullptr;
  cJSON* copy = new_item();
  if (!copy) return nullptr;
  // The copy has its own texts and children, so it must not keep the flag that stops cJSON_Delete
  // from freeing them.
  copy->type = item->type & ~cJSON_IsReference;
  copy->valueint = item->valueint;
  copy->valuedouble = item->valuedouble;
  // Texts that are null stay null, and a failed copy leaves null too, so the partial item can be
  // deleted.
  const bool texts_ok = (!item->valuestring || (copy->valuestring = copy_text(item->valuestring))) &&
                        (!item->string || (copy->string = copy_text(item->string)));
  if (!texts_ok) {
    cJSON_Delete(copy);
    return nullptr;
  }
  // Without recurse, a copied array or object comes back with no children.
  if (!recurse) return copy;
  for (const cJSON* c = item->child; c; c = c->next) {
    cJSON* member = cJSON_Duplicate(c, 1);
    if (!member) {
      cJSON_Delete(copy);
      return nullptr;
    }
    cJSON_AddItemToArray(copy, member);
  }
  return copy;
}
