target_sources(nerla_objects PRIVATE
  graph/channel_anchor.cpp
  graph/channel_attributes.cpp
  graph/channel_list.cpp
  graph/channel_tasks.cpp
  graph/direct_show.cpp
  graph/dropped_error_watch.cpp
  graph/graph_builder.cpp
  graph/graph_control.cpp
  graph/graph_events.cpp
  graph/graph_waiter.cpp
  graph/media_units.cpp
  graph/plugin_filter_queue.cpp
  graph/render_result.cpp
  graph/source_feed.cpp
  graph/splitter_attempt.cpp
  graph/video_size_watch.cpp
)
