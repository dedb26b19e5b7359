#pragma once
// A small JSON item tree for the answers of the video services: the classic
// cJSON interface and text forms, except that every number also keeps a
// signed 64-bit integer value, so that ids, sizes and times above 2^31
// survive. Items are plain C structs allocated through replaceable hooks;
// whoever gets a root (parse, create, duplicate) frees it with cJSON_Delete,
// and printed texts with the free hook.
//
// Differences a caller may notice from the usual library: parsing fails
// beyond cjson_max_depth nested arrays and objects; the integer value of a
// number saturates at the 64-bit range (NaN gives 0); numbers are read and
// printed with '.' whatever the process locale; a number that is not finite
// prints as null. cJSON_GetErrorPtr is kept per thread.
#include <cstddef>
#include <cstdint>

struct cJSON {
  cJSON* next;  // siblings in an array or object
  cJSON* prev;
  cJSON* child;  // first member of an array or object
  int type;
  char* valuestring;    // text of a string item
  int64_t valueint;     // integer value of a number (truncated toward zero), 1 for true
  double valuedouble;   // value of a number
  char* string;         // key inside an object
};

enum : int {
  cJSON_False = 0,
  cJSON_True = 1,
  cJSON_NULL = 2,
  cJSON_Number = 3,
  cJSON_String = 4,
  cJSON_Array = 5,
  cJSON_Object = 6,
  // The item does not own its child or its string value.
  cJSON_IsReference = 256,
};

// Deepest nesting of arrays and objects that cJSON_Parse accepts.
constexpr int cjson_max_depth = 1000;

struct cJSON_Hooks {
  void* (*malloc_fn)(size_t size);
  void (*free_fn)(void* pointer);
};

// Null table or null member: back to malloc and free. Set before any item
// exists; items must be freed with the hooks that allocated them.
void cJSON_InitHooks(cJSON_Hooks* hooks);

// One value after leading blanks and control characters; anything after it is
// ignored. Null on failure, with cJSON_GetErrorPtr at the failing text.
cJSON* cJSON_Parse(const char* text);
const char* cJSON_GetErrorPtr();
// Indented with tabs, or compact. Allocated through the hook; null on failure.
char* cJSON_Print(const cJSON* item);
char* cJSON_PrintUnformatted(const cJSON* item);
// Removes blanks, tabs, line ends and both comment forms, in place.
void cJSON_Minify(char* json);

// Frees the item, the siblings after it and their children.
void cJSON_Delete(cJSON* item);

int cJSON_GetArraySize(const cJSON* array);
cJSON* cJSON_GetArrayItem(const cJSON* array, int index);
// Keys compared without regard to ASCII case.
cJSON* cJSON_GetObjectItem(const cJSON* object, const char* key);

cJSON* cJSON_CreateNull();
cJSON* cJSON_CreateTrue();
cJSON* cJSON_CreateFalse();
cJSON* cJSON_CreateBool(int value);
cJSON* cJSON_CreateNumber(double value);
cJSON* cJSON_CreateString(const char* text);
cJSON* cJSON_CreateArray();
cJSON* cJSON_CreateObject();
cJSON* cJSON_CreateIntArray(const int* numbers, int count);
cJSON* cJSON_CreateFloatArray(const float* numbers, int count);
cJSON* cJSON_CreateDoubleArray(const double* numbers, int count);
cJSON* cJSON_CreateStringArray(const char** texts, int count);

void cJSON_AddItemToArray(cJSON* array, cJSON* item);
// The key is copied.
void cJSON_AddItemToObject(cJSON* object, const char* key, cJSON* item);
// Adds a reference to the item: the tree then neither owns nor frees it.
void cJSON_AddItemReferenceToArray(cJSON* array, cJSON* item);
void cJSON_AddItemReferenceToObject(cJSON* object, const char* key, cJSON* item);
cJSON* cJSON_DetachItemFromArray(cJSON* array, int index);
void cJSON_DeleteItemFromArray(cJSON* array, int index);
cJSON* cJSON_DetachItemFromObject(cJSON* object, const char* key);
void cJSON_DeleteItemFromObject(cJSON* object, const char* key);
void cJSON_ReplaceItemInArray(cJSON* array, int index, cJSON* item);
void cJSON_ReplaceItemInObject(cJSON* object, const char* key, cJSON* item);
// A new item with the same value (and, with recurse, copies of its members).
cJSON* cJSON_Duplicate(const cJSON* item, int recurse);
