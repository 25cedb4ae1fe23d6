target_sources(nerla_video PRIVATE
  video/mixer/layer_frame.cpp
  video/mixer/layer_quad_program.cpp
  video/mixer/mix_geometry.cpp
  video/mixer/mix_layer_sink.cpp
  video/mixer/mix_render_thread.cpp
  video/mixer/mixing_shared.cpp
  video/mixer/multi_vmr9_mixer_control.cpp
  video/mixer/multi_vmr9_render_engine.cpp
  video/mixer/multi_vmr9_wizard.cpp
  video/mixer/render_pacing.cpp
)
