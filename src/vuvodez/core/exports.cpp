#include "vuvodez/core/exports.h"

#include "vuvodez/core/error.h"
#include "vuvodez/core/hookable.h"
#include "vuvodez/core/text.h"

namespace vuvodez {
namespace {

Value value_of(const ExportTable::Member& member) {
  return member.function ? Value(member.function) : member.getter().first();
}

// Stores the value at a dotted path below `root`, making the maps on the way.
void store_at(Value root, std::string_view path, Value value) {
  for (size_t dot; (dot = path.find('.')) != path.npos; path.remove_prefix(dot + 1)) {
    const std::string_view step = path.substr(0, dot);
    if (!root[step].is_table()) root.set(step, map());
    root = root[step];
  }
  root.set(path, std::move(value));
}

}  // namespace

Callback ExportTable::function(std::string_view path) const {
  // The longest part of the path that names a member; the rest are fields of its value.
  for (size_t end = path.size(); end != path.npos && end > 0; end = path.rfind('.', end - 1)) {
    const auto member = members_.find(path.substr(0, end));
    if (member == members_.end()) continue;
    Value value = value_of(member->second);
    if (end < path.size()) {
      for (const std::string& step : split(path.substr(end + 1), '.')) value = value[step];
    }
    return value.callback();
  }
  return {};
}

Value ExportTable::variable(std::string_view path) const {
  if (const auto member = members_.find(path); member != members_.end()) return value_of(member->second);
  const std::string prefix = concat(path, '.');
  Value group;
  for (auto member = members_.lower_bound(prefix);
       member != members_.end() && member->first.starts_with(prefix); ++member) {
    if (group.is_nil()) group = map();
    store_at(group, std::string_view(member->first).substr(prefix.size()), value_of(member->second));
  }
  return group;
}

bool ExportTable::has(std::string_view path) const {
  return members_.contains(path) || !variable(path).is_nil();
}

std::vector<std::string> ExportTable::function_paths() const {
  std::vector<std::string> paths;
  for (const auto& [path, member] : members_) {
    if (member.function) paths.push_back(path);
  }
  return paths;
}

std::vector<std::string> ExportTable::variable_paths() const {
  std::vector<std::string> paths;
  for (const auto& [path, member] : members_) {
    if (!member.function) paths.push_back(path);
  }
  return paths;
}

void ExportTable::set(std::string path, Member member) { members_[std::move(path)] = std::move(member); }

void ExportTable::hook(std::string_view path, Callback hook) {
  const auto member = members_.find(path);
  if (member == members_.end() || !member->second.hookable) fail(concat("not hookable: ", path));
  member->second.hookable->wrap(std::move(hook));
}

Exports::Exports(ExportTable& table, std::string prefix, Module* self)
    : table_(table), prefix_(std::move(prefix)), self_(self) {}

void Exports::function(std::string_view name, Callback callback) {
  table_.set(concat(prefix_, name), {.function = std::move(callback)});
}

void Exports::function(std::string_view name, HookableBase& hookable) {
  table_.set(concat(prefix_, name),
             {.function = [&hookable](Args args) { return hookable.apply(args); }, .hookable = &hookable});
}

void Exports::constant(std::string_view name, Value value) {
  variable(name, [value = std::move(value)] { return value; });
}

void Exports::variable(std::string_view name, Callback getter) {
  table_.set(concat(prefix_, name), {.getter = std::move(getter)});
}

Exports Exports::group(std::string_view name) const {
  return {table_, name.empty() ? prefix_ : concat(prefix_, name, '.'), self_};
}

Exports Exports::of(Module& other) const { return {table_, prefix_, &other}; }

void Exports::include(Module& other) const {
  Exports exports = of(other);
  other.describe(exports);
}

struct Catalog::Listing {
  std::string name;
  std::vector<Describe> sources;
  std::unique_ptr<ExportTable> table;
};

Catalog::Catalog(Sdk& sdk) : sdk_(sdk) {}
Catalog::~Catalog() = default;

void Catalog::add(std::string_view name, std::string_view group, Module& (*module)(Sdk&)) {
  add(name, [group = std::string(group), module](Sdk& sdk, Exports& exports) {
    exports.group(group).include(module(sdk));
  });
}

void Catalog::add(std::string_view name, Describe describe) {
  listing(name)->sources.push_back(std::move(describe));
}

void Catalog::alias(std::string_view alias, std::string_view name) {
  listings_[std::string(alias)] = listing(name);
}

std::shared_ptr<Catalog::Listing> Catalog::listing(std::string_view name) {
  std::shared_ptr<Listing>& listing = listings_[std::string(name)];
  if (!listing) listing = std::make_shared<Listing>(Listing{.name = std::string(name)});
  return listing;
}

ExportTable* Catalog::find(std::string_view name) {
  const auto found = listings_.find(name);
  if (found == listings_.end()) return nullptr;
  Listing& listing = *found->second;
  if (!listing.table) {
    auto table = std::make_unique<ExportTable>();
    Exports exports(*table, "", nullptr);
    for (const Describe& describe : listing.sources) describe(sdk_, exports);
    // A module's load may itself have looked the name up.
    if (!listing.table) listing.table = std::move(table);
  }
  return listing.table.get();
}

std::vector<std::string> Catalog::names() const {
  std::vector<std::string> names;
  for (const auto& [name, listing] : listings_) {
    if (name == listing->name) names.push_back(name);
  }
  return names;
}

std::vector<std::string> Catalog::aliases() const {
  std::vector<std::string> aliases;
  for (const auto& [name, listing] : listings_) {
    if (name != listing->name) aliases.push_back(name);
  }
  return aliases;
}

}  // namespace vuvodez
