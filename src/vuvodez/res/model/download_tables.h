// The constant tables of the download engine's modules, for the callers that read records by their keys.
#pragma once

namespace vuvodez {

class Exports;
class Sdk;
class Value;

// The tables that several modules offer, made afresh for each.
Value public_download_states();
Value progress_info_keys();
Value storage_types();
Value update_info_keys();
Value file_list_types();
Value info_type_keys();
Value res_state_info_keys();
Value using_res_info_param_keys();
Value using_res_state_info_keys();
// The resource models' download states ("undefined", "downloading", "complete", "stopped").
Value res_model_download_states();
// The keys of a resource's local state record.
Value local_res_state_keys();

// The models' base: its class-level functions and its constants.
void describe_model_base(Sdk& sdk, Exports& exports);
// The single-file task's states, check results, record keys, suffix, interval and log levels.
void describe_download_task_tables(Sdk& sdk, Exports& exports);
// What the single-file model offers its callers: its class-level destination functions, and tables taken
// from the task, the error codes and the models' base.
void describe_download_model_tables(Sdk& sdk, Exports& exports);
// The multi-file task's public states and record keys.
void describe_multi_task_tables(Sdk& sdk, Exports& exports);
// What the multi-file model offers its callers, with the constants of the models' base.
void describe_multi_model_tables(Sdk& sdk, Exports& exports);
// The vocabulary of resource records, with the storage types of the models' base; the tables that the
// resource facades offer too are the very ones they hand out.
void describe_res_type_tables(Sdk& sdk, Exports& exports);

}  // namespace vuvodez
