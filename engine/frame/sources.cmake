target_sources(nerla_base PRIVATE
  frame/filter_class.cpp
  frame/geoclue_location.cpp
  frame/graph_messages.cpp
  frame/guid.cpp
  frame/library.cpp
  frame/log.cpp
  frame/media_timer.cpp
  frame/message_hook.cpp
  frame/pipeline_branch.cpp
  frame/plugin_registry.cpp
  frame/sample_convert.cpp
  frame/shared_library.cpp
  frame/text.cpp
  frame/x11_display.cpp
  frame/x11_error_trap.cpp
  frame/x11_input_pin.cpp
)
